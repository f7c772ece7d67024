// Where a new entry starts, from the book's last choices and what still holds.
#include <gtest/gtest.h>

#include "features/compose/entry_restore.h"

namespace voma {
namespace {

using Ids = std::vector<std::string>;

// The first five fields describe the row and its input, the last three the expected result. Rows
// are filled by position, so a field added or moved here shifts the meaning of each row below.
struct RestoreCase {
  const char* name;
  Ids visible;
  std::vector<TxType> allowed;
  std::optional<ComposeLast> remembered;
  std::optional<std::string> preselected;
  TxType type;
  std::optional<std::string> account;
  std::optional<std::string> toAccount;
};

// Sets only these three fields. The category, member and shortcut keep their defaults until a test
// sets them.
ComposeLast last(TxType type, std::optional<std::string> account, std::optional<std::string> toAccount) {
  ComposeLast l;
  l.type = type;
  l.accountId = std::move(account);
  l.toAccountId = std::move(toAccount);
  return l;
}

const std::vector<TxType> kAll{TxType::expense, TxType::income, TxType::transfer};

// The from account is the preselected one if visible, else the remembered one if visible, else the
// first visible. The to account is the remembered one if visible and different from the from
// account, else the first other visible one, else none. With a, b and c visible, b remembered and
// c preselected, the entry goes from c to a.
TEST(EntryRestore, AccountsAndTypeFollowWhatStillHolds) {
  const RestoreCase cases[] = {
      {"one visible account: no to-account", {"a"}, kAll, std::nullopt, std::nullopt, TxType::expense, "a", std::nullopt},
      {"nothing remembered: the first two accounts", {"a", "b", "c"}, kAll, std::nullopt, std::nullopt,
       TxType::expense, "a", "b"},
      {"a hidden or unknown preselected account is ignored", {"a", "b"}, kAll, last(TxType::income, "b", std::nullopt),
       "hidden", TxType::income, "b", "a"},
      {"a visible preselected account wins over the remembered one", {"a", "b", "c"}, kAll,
       last(TxType::expense, "b", std::nullopt), "c", TxType::expense, "c", "a"},
      {"a remembered to-account equal to the from account: the first other", {"a", "b", "c"}, kAll,
       last(TxType::transfer, "c", "c"), std::nullopt, TxType::transfer, "c", "a"},
      {"a remembered to-account kept when it differs", {"a", "b", "c"}, kAll, last(TxType::transfer, "a", "c"),
       std::nullopt, TxType::transfer, "a", "c"},
      {"a remembered account no longer visible: the first visible", {"a", "b"}, kAll,
       last(TxType::expense, "gone", "gone"), std::nullopt, TxType::expense, "a", "b"},
      {"a disallowed remembered type: the first allowed", {"a"}, {TxType::income, TxType::transfer},
       last(TxType::expense, "a", std::nullopt), std::nullopt, TxType::income, "a", std::nullopt},
      {"no type allowed: the remembered type stays", {"a"}, {}, last(TxType::transfer, "a", std::nullopt),
       std::nullopt, TxType::transfer, "a", std::nullopt},
      {"no visible account: nothing chosen", {}, kAll, last(TxType::expense, "a", "b"), std::nullopt, TxType::expense,
       std::nullopt, std::nullopt},
  };
  for (const RestoreCase& c : cases) {
    // The category and member lookups stay at their defaults here, so restoring accounts and type
    // has to work without them.
    RestoreInputs in;
    in.visibleAccountIds = c.visible;
    in.allowedTypes = c.allowed;
    in.remembered = c.remembered;
    in.preselectedAccountId = c.preselected;
    const RestoredEntry out = restoreNewEntry(in);
    EXPECT_EQ(out.type, c.type) << c.name;
    EXPECT_EQ(out.accountId, c.account) << c.name;
    EXPECT_EQ(out.toAccountId, c.toAccount) << c.name;
  }
}

// A remembered category is checked against the restored type, and a remembered member against the
// book. A category that fails is replaced, while a member that fails is dropped.
TEST(EntryRestore, CategoryAndMemberOnlyWhileTheyStillFit) {
  RestoreInputs in;
  in.visibleAccountIds = {"a"};
  in.allowedTypes = kAll;
  // Under these lookups expense would fall back to "food", so getting "taxi" below proves that the
  // remembered category was kept rather than replaced.
  in.firstLeafCategory = [](TxType type) { return type == TxType::income ? "salary" : "food"; };
  in.isLeafCategory = [](const std::string& id, TxType type) { return id == "taxi" && type == TxType::expense; };
  in.hasMember = [](const std::string& id) { return id == "m-ann"; };

  ComposeLast remembered = last(TxType::expense, "a", std::nullopt);
  remembered.categoryId = "taxi";
  remembered.memberId = "m-ann";
  remembered.shortcut = true;
  // The input holds its own copy, so later changes to the local value count only once it is
  // assigned again.
  in.remembered = remembered;
  RestoredEntry out = restoreNewEntry(in);
  EXPECT_EQ(out.categoryId, "taxi");
  EXPECT_EQ(out.memberId, "m-ann");
  EXPECT_TRUE(out.showShortcuts);

  remembered.type = TxType::income;  // taxi is no income category
  // "m-left" fails hasMember, and there is no fallback member as there is for categories.
  remembered.memberId = "m-left";
  in.remembered = remembered;
  out = restoreNewEntry(in);
  EXPECT_EQ(out.categoryId, "salary") << "the first leaf of the type";
  EXPECT_EQ(out.memberId, std::nullopt) << "a member no longer in the book";
}

}  // namespace
}  // namespace voma
