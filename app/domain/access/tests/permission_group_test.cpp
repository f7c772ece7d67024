/*
 * Pins how permission groups are read, written, copied and merged into one member's rights, and
 * how preset groups are made, recognised and folded. One rule runs through reading, copying and
 * merging: a group that manages the ledger ends with full rights and no approval duty, whatever
 * narrower values it was given. Presets are tied together by their ids, since the key at the end
 * of an id decides which groups count as duplicates within a book. The groups come from short JSON
 * literals, where left-out keys mean no right.
 */
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/access/permission_group.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

PermissionGroup group(const char* json) { return PermissionGroup::fromJson(Json::parse(json)); }

TEST(PermissionGroupJson, ManagingGroupIsNormalisedOnRead) {
  // The input contradicts itself on purpose: it manages the ledger but asks for a narrow view,
  // approval and a single account. Reading widens the view, clears the approval and empties the
  // account list, which allAccounts makes needless.
  const PermissionGroup g = group(R"({"id":"g1","manageLedger":true,"viewTxs":"own","approveIncome":true,
                                      "accountIds":["a1"],"at":3})");
  EXPECT_EQ(g.viewTxs, TxScope::all);
  EXPECT_TRUE(g.allAccounts);
  EXPECT_TRUE(g.accountIds.empty());
  EXPECT_TRUE(g.addExpense && g.addIncome && g.addTransfer && g.addAdvance && g.addReimburse &&
              g.addCollect && g.addPayment);
  EXPECT_FALSE(g.approveExpense || g.approveIncome || g.approveTransfer);
  EXPECT_TRUE(g.isApprover && g.isCashier && g.isDunning);
  EXPECT_EQ(g.at, 3);
  // Normalising an already normalised group must change nothing, otherwise a group would drift
  // each time it is saved and read.
  EXPECT_EQ(PermissionGroup::fromJson(g.toJson()), g);
}

TEST(PermissionGroupJson, ScopesIdsAndTypes) {
  // Scope words are case-sensitive, and an unknown one falls back to none, so a misspelt word
  // grants nothing.
  EXPECT_EQ(group(R"({"viewTxs":"ALL"})").viewTxs, TxScope::none);
  EXPECT_EQ(group(R"({"editTxs":"own","deleteTxs":"all"})").deleteTxs, TxScope::all);
  EXPECT_EQ(group(R"({"accountIds":[12,"a"]})").accountIds, (std::vector<std::string>{"12", "a"}));
  for (const char* bad : {R"({"name":5})", R"({"viewTxs":2})", R"({"deleteTxs":true})", R"({"addIncome":"yes"})",
                          R"({"accountIds":"a"})", R"({"bookId":[]})"}) {
    EXPECT_THROW(group(bad), RecordTypeError) << bad;
  }
  // The stamp is read leniently: text gives 0 instead of the error that a wrong type raises for
  // the fields above.
  EXPECT_EQ(group(R"({"at":"12"})").at, 0);
}

TEST(PermissionGroupJson, WritesEveryKeyInOrder) {
  PermissionGroup g;
  g.id = "g";
  // A stamp of 0 is not written, so at is missing from this text; the remaining keys appear even
  // at their defaults.
  EXPECT_EQ(g.toJson().dump(),
            R"({"id":"g","bookId":"","name":"","note":"","allAccounts":false,"accountIds":[],"viewTxs":"none",)"
            R"("viewBalance":false,"addExpense":false,"addIncome":false,"addTransfer":false,)"
            R"("approveExpense":false,"approveIncome":false,"approveTransfer":false,"addAdvance":false,)"
            R"("addReimburse":false,"addCollect":false,"addPayment":false,"editTxs":"none","deleteTxs":"none",)"
            R"("isApprover":false,"isCashier":false,"isDunning":false,"manageLedger":false})");
}

TEST(PermissionGroupCopy, NormalisesAndKeepsRoles) {
  // Reading fills in every right and role. Switching manageLedger off afterwards does not take
  // them back, so the copy stays as wide as before and each right has to be withdrawn separately.
  const PermissionGroup managing = group(R"({"id":"g","manageLedger":true})");
  PermissionGroupChanges off;
  off.manageLedger = false;
  const PermissionGroup unmanaged = managing.copyWith(off);
  EXPECT_FALSE(unmanaged.manageLedger);
  EXPECT_EQ(unmanaged.viewTxs, TxScope::all);
  EXPECT_TRUE(unmanaged.addPayment && unmanaged.isCashier);

  // The approval and the narrow view are set along with manageLedger to show that normalising runs
  // after the changes are applied. The roles come on too, although the changes have no fields for
  // them; the equality below relies on that.
  PermissionGroupChanges on;
  on.manageLedger = true;
  on.approveExpense = true;
  on.viewTxs = TxScope::own;
  const PermissionGroup managed = group(R"({"id":"g"})").copyWith(on);
  EXPECT_EQ(managed, managing);
}

TEST(PermissionGroup, ChangesEntries) {
  // Seeing entries and balances over all accounts is still only reading; a single adding,
  // approving, editing, role or managing flag is enough to tip the answer.
  EXPECT_FALSE(group(R"({"viewTxs":"all","viewBalance":true,"allAccounts":true})").changesEntries());
  for (const char* json : {R"({"addPayment":true})", R"({"approveIncome":true})", R"({"editTxs":"own"})",
                           R"({"deleteTxs":"all"})", R"({"isDunning":true})", R"({"manageLedger":true})"}) {
    EXPECT_TRUE(group(json).changesEntries()) << json;
  }
}

TEST(MergePermGroups, Rules) {
  const ResolvedPerms none = mergePermGroups({});
  EXPECT_EQ(none, ResolvedPerms{});
  EXPECT_FALSE(none.coversAccount("a1"));
  // An empty account id is not covered by a member without accounts.
  EXPECT_FALSE(none.coversAccount(""));

  // The widest scope wins wherever it stands in the list, here first in both calls.
  EXPECT_EQ(mergePermGroups({group(R"({"viewTxs":"own"})"), group(R"({"viewTxs":"none"})")}).viewTxs, TxScope::own);
  EXPECT_EQ(mergePermGroups({group(R"({"viewTxs":"all"})"), group(R"({"viewTxs":"own"})")}).viewTxs, TxScope::all);

  // The account lists join without repeating a1 and keep the order of first appearance. An
  // approval duty from one group holds for the merged member even though the other group does not
  // ask for it.
  const ResolvedPerms accounts = mergePermGroups({group(R"({"accountIds":["a2","a1"],"approveExpense":true})"),
                                                  group(R"({"accountIds":["a1","a3"],"addIncome":true})")});
  EXPECT_EQ(accounts.accountIds, (std::vector<std::string>{"a2", "a1", "a3"}));
  EXPECT_TRUE(accounts.coversAccount("a3"));
  EXPECT_FALSE(accounts.coversAccount("a4"));
  EXPECT_TRUE(accounts.approveExpense && accounts.addIncome);
  EXPECT_FALSE(accounts.allAccounts);
}

TEST(MergePermGroups, ManagingGroupGivesFullWithoutApproval) {
  const auto seeds = seedPermGroups("b1");
  // This is a reference into seeds, so seeds must stay alive while it is used. Index 4 relies on
  // the fixed order of the presets.
  const PermissionGroup& reportAp = seeds[4];
  ASSERT_TRUE(reportAp.approveExpense);
  // The first group brings an approval duty that would survive an ordinary merge; the managing
  // group discards it along with its own account list.
  const ResolvedPerms merged = mergePermGroups({reportAp, group(R"({"manageLedger":true,"accountIds":["x"]})")});
  EXPECT_EQ(merged, ResolvedPerms::full());
  EXPECT_FALSE(merged.approveExpense || merged.approveIncome || merged.approveTransfer);
  EXPECT_TRUE(merged.accountIds.empty());
  EXPECT_TRUE(ResolvedPerms::full().coversAccount("anything"));
}

TEST(SeedPermGroups, FivePresets) {
  const auto seeds = seedPermGroups("b1");
  ASSERT_EQ(seeds.size(), 5u);
  const std::vector<std::string> ids{"pg-b1-sub-admin", "pg-b1-manager", "pg-b1-accountant", "pg-b1-report",
                                     "pg-b1-report-ap"};
  const std::vector<std::string> names{"管理员", "经理", "会计", "报账", "报账审批"};
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_EQ(seeds[i].id, ids[i]);
    EXPECT_EQ(seeds[i].name, names[i]);
    EXPECT_EQ(seeds[i].bookId, "b1");
    EXPECT_TRUE(seeds[i].allAccounts);
    EXPECT_EQ(seeds[i].at, 0);
    // The prefix "pg-b1-" is six characters long, so substr(6) leaves the bare key, such as
    // "sub-admin".
    EXPECT_EQ(seedPermKeyOf(seeds[i].id), ids[i].substr(6));
    // Every preset survives its own JSON form unchanged.
    EXPECT_EQ(PermissionGroup::fromJson(seeds[i].toJson()), seeds[i]);
  }
  // The first preset already equals its own full form, so reading it back cannot alter it.
  EXPECT_EQ(seeds[0], seeds[0].granted());
  EXPECT_TRUE(seeds[0].manageLedger && seeds[0].isApprover);
  EXPECT_FALSE(seeds[1].manageLedger || seeds[1].isApprover);
  EXPECT_EQ(seeds[1].deleteTxs, TxScope::all);
  EXPECT_TRUE(seeds[1].addCollect);
  EXPECT_FALSE(seeds[2].changesEntries());
  EXPECT_EQ(seeds[2].viewTxs, TxScope::all);
  EXPECT_EQ(seeds[3].viewTxs, TxScope::own);
  EXPECT_EQ(seeds[3].editTxs, TxScope::none);
  EXPECT_FALSE(seeds[3].approveIncome);
  EXPECT_TRUE(seeds[4].approveTransfer && seeds[4].addAdvance && !seeds[4].viewBalance);
}

TEST(SeedPermKeyOf, Table) {
  // The key must follow a "-", so "full" alone gives nothing and "sub-admin" alone gives "admin".
  // Where two keys fit, the longer one wins: "pg-b1-sub-admin" gives "sub-admin", not "admin".
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"pg-b1-sub-admin", "sub-admin"}, {"sub-admin", "admin"},   {"pg-b1-report-ap", "report-ap"},
      {"pg-b1-report", "report"},       {"pg-b1-write-ap", "write-ap"}, {"pg-b1-x-manager", "manager"},
      {"full", std::nullopt},           {"pg-b1-custom", std::nullopt}, {"", std::nullopt},
      {"pg-b1-view", "view"},           {"pg-b1-docs", "docs"},
  };
  for (const auto& [id, key] : cases) EXPECT_EQ(seedPermKeyOf(id), key) << id;
  // Keys outside the five presets of a new book, such as write-ap and full, are still recognised
  // and have names.
  EXPECT_EQ(seedPermName("write-ap"), "记账需审批");
  EXPECT_EQ(seedPermName("full"), "全权");
  EXPECT_FALSE(seedPermName("custom"));
}

PermissionGroup named(const std::string& id, const std::string& bookId, std::int64_t at, const std::string& name = "") {
  PermissionGroup g;
  g.id = id;
  g.bookId = bookId;
  g.at = at;
  g.name = name;
  return g;
}

TEST(CollapseSeedGroups, CanonicalThenStampThenLater) {
  // The canonical id wins although its stamp of 5 is older than 9, so the stamp matters only
  // between ids that are both not canonical.
  const auto canonicalWins =
      collapseSeedGroups({named("pg-b1-x-manager", "b1", 9), named("pg-b1-manager", "b1", 5)});
  ASSERT_EQ(canonicalWins.size(), 1u);
  EXPECT_EQ(canonicalWins[0].id, "pg-b1-manager");

  // A canonical id is not displaced by a later duplicate with a newer stamp.
  const auto keepsCanonical =
      collapseSeedGroups({named("pg-b1-manager", "b1", 1), named("pg-b1-y-manager", "b1", 99)});
  ASSERT_EQ(keepsCanonical.size(), 1u);
  EXPECT_EQ(keepsCanonical[0].id, "pg-b1-manager");

  // Both report groups have stamp 4, so the later one wins the tie. The groups custom and g2 carry
  // no preset key and pass through untouched.
  const auto laterWins = collapseSeedGroups({named("custom", "b1", 0), named("pg-b1-x-report", "b1", 4, "first"),
                                             named("g2", "", 0), named("pg-b1-y-report", "b1", 4, "second")});
  ASSERT_EQ(laterWins.size(), 3u);
  EXPECT_EQ(laterWins[1].name, "second");  // in the place of the first occurrence
  EXPECT_EQ(laterWins[2].id, "g2");

  // Without a tie the stamp decides: 4 beats 3, although the older group comes later.
  const auto olderLoses = collapseSeedGroups({named("pg-b1-x-report", "b1", 4), named("pg-b1-y-report", "b1", 3)});
  EXPECT_EQ(olderLoses[0].id, "pg-b1-x-report");
}

TEST(CollapseSeedGroups, NeverAcrossBooksOrWithoutBook) {
  // The first two share a key but not a book. The last two have identical ids but no book, so they
  // are not folded either.
  const auto kept = collapseSeedGroups({named("pg-b1-manager", "b1", 0), named("pg-b2-manager", "b2", 0),
                                        named("pg--manager", "", 0), named("pg--manager", "", 0)});
  EXPECT_EQ(kept.size(), 4u);
}

}  // namespace
}  // namespace voma
