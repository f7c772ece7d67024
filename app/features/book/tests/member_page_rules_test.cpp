// The rules behind the members and role pages: sections by role, the picked set,
// the name of a role's copy, the bookkeeping summary, the account scope ticks and
// the titles of a member's devices.
#include <gtest/gtest.h>

#include <functional>

#include "domain/pairing/device_code.h"
#include "features/book/account_scope_draft.h"
#include "features/book/member_device_rows.h"
#include "features/book/member_sections.h"
#include "features/book/role_texts.h"
#include "l10n/app_localizations.h"

namespace voma::tests {
namespace {

// These tests call plain functions and a draft with no window or book behind them: each builds its
// input by hand and compares the result. someone and role make people and roles with few fields
// set, and shape turns sections into short strings, so that a mismatch is easy to read. Tables of
// cases run under SCOPED_TRACE, which names the failing row. The account scope steps share one
// draft, each starting from what the step before left, and so work only in the order listed.
Person someone(const char* id, MemberRole role, std::vector<std::string> groups = {}) {
  Person p;
  p.id = id;
  p.role = role;
  p.permGroupIds = std::move(groups);
  return p;
}

PermissionGroup role(const char* id) {
  PermissionGroup g;
  g.id = id;
  g.name = id;
  return g;
}

// Each section as "kind:group=ids", e.g. "role:g1=a,b".
std::vector<std::string> shape(const std::vector<MemberSection>& sections) {
  std::vector<std::string> out;
  for (const MemberSection& s : sections) {
    // Only role sections are written with a group id; the other two kinds stand for themselves.
    std::string line = s.kind == MemberSection::Kind::owners      ? "owners="
                       : s.kind == MemberSection::Kind::ungrouped ? "ungrouped="
                                                                   : "role:" + s.groupId + "=";
    for (std::size_t i = 0; i < s.members.size(); ++i) line += (i ? "," : "") + s.members[i].id;
    out.push_back(line);
  }
  return out;
}

TEST(MemberSectionsTest, MembersStandInEveryRoleTheyHoldAndTheRestAreUngrouped) {
  // Sections follow the order of this list, so cash comes before audit whatever order a member's
  // own roles have. The role empty has nobody in it and gets no section.
  const std::vector<PermissionGroup> groups = {role("cash"), role("empty"), role("audit")};
  struct Case {
    const char* name;
    std::vector<Person> members;
    std::vector<std::string> expected;
  };
  // In the first case own holds cash but is listed under the owners alone, two stands in both of
  // its roles, and gone falls to the ungrouped because its role is not among the groups. Inside a
  // section people keep the order they came in, as in two,one.
  const Case cases[] = {
      {"two roles, an owner holding a role, a role that is gone",
       {someone("own", MemberRole::owner, {"cash"}), someone("two", MemberRole::member, {"audit", "cash"}),
        someone("one", MemberRole::member, {"cash"}), someone("gone", MemberRole::member, {"deleted"}),
        someone("none", MemberRole::viewer)},
       {"owners=own", "role:cash=two,one", "role:audit=two", "ungrouped=gone,none"}},
      {"no owner", {someone("a", MemberRole::member, {"audit"})}, {"role:audit=a"}},
      {"nobody in any role", {someone("own", MemberRole::owner), someone("a", MemberRole::admin)}, {"owners=own", "ungrouped=a"}},
      {"no members", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shape(memberSections(c.members, groups)), c.expected);
  }
}

TEST(MemberSectionsTest, APickedIdTickedAgainMovesToTheEnd) {
  // The toggles work on ids alone, so an id that belongs to nobody on hand stays where it is.
  std::vector<std::string> picked = {"left-the-book", "a"};
  togglePickedId(picked, "b");
  togglePickedId(picked, "a");
  EXPECT_EQ(picked, (std::vector<std::string>{"left-the-book", "b"}));
  togglePickedId(picked, "a");
  EXPECT_EQ(picked, (std::vector<std::string>{"left-the-book", "b", "a"}));
}

TEST(RoleTextsTest, ACopyIsNamedWithTwoWithinSixteenUnits) {
  // The name is trimmed and gets " 2" even if it already ends in a number. A Chinese character
  // counts as two units and a Latin letter as one. The ending takes 2 of the 16 units and leaves
  // 14: the sixteen letters lose their last two, and of eight Chinese characters seven stay.
  const std::pair<const char*, const char*> cases[] = {
      {"Cashier", "Cashier 2"},
      {"Cashier 2", "Cashier 2 2"},
      {"  Cashier  ", "Cashier 2"},
      {"abcdefghijklmnop", "abcdefghijklmn 2"},
      {"出纳出纳出纳出纳", "出纳出纳出纳出 2"},  // 16 units: seven characters stay
      {"出纳a", "出纳a 2"},
  };
  for (const auto& [name, copy] : cases) EXPECT_EQ(copyRoleName(name), copy) << name;
}

TEST(RoleTextsTest, ApprovalShowsOnlyBesideItsRecordingRight) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  PermissionGroup g;
  g.approveExpense = true;  // without addExpense
  g.addIncome = true;
  g.approveIncome = true;
  g.addTransfer = true;
  g.addPayment = true;
  g.addAdvance = true;
  // approveExpense without addExpense gives no label. The labels have an order of their own:
  // payment was set before advance but is listed after it.
  EXPECT_EQ(bookPermLabels(en, g), (QStringList{"Income(Needs approval)", "Transfer", "Advance", "Payment"}));
  g.addExpense = true;
  EXPECT_EQ(bookPermLabels(en, g).front(), "Expense(Needs approval)");
  EXPECT_TRUE(bookPermLabels(en, PermissionGroup{}).isEmpty());

  PermissionGroup scope;
  EXPECT_EQ(accountScopeLabel(en, scope), "No accounts");
  scope.accountIds = {"a"};
  EXPECT_EQ(accountScopeLabel(en, scope), "Some accounts");
  // The list still holds "a" here, and the flag for all accounts outweighs it.
  scope.allAccounts = true;
  EXPECT_EQ(accountScopeLabel(en, scope), "All accounts");
  // The text depends on the kind of right as well as on the scope: under remove, none speaks of
  // deleting.
  EXPECT_EQ(scopeOptionText(en, RoleScopeKind::remove, TxScope::none), "No permission to delete");
  EXPECT_EQ(scopeOptionText(en, RoleScopeKind::edit, TxScope::own), "Own transactions only");
}

TEST(AccountScopeDraftTest, TicksFollowTheBookAccounts) {
  const std::vector<std::string> book = {"a", "b", "c"};
  struct Step {
    const char* what;
    std::function<void(AccountScopeDraft&)> act;
    bool all;
    std::vector<std::string> selected;
  };
  // While all is on the list stays empty; it holds ids only when some accounts are left out.
  AccountScopeDraft draft{true, {}};
  // Unticking b needs the book's accounts to write out the rest, a and c. Ticking b again makes
  // the three complete, so the list is emptied and all turns on.
  const Step steps[] = {
      {"unticking one while all are on keeps the others", [&](auto& d) { d.toggleOne("b", false, book); }, false, {"a", "c"}},
      {"ticking the last one turns all on with an empty list", [&](auto& d) { d.toggleOne("b", true, book); }, true, {}},
      {"unticking all leaves nothing ticked", [&](auto& d) { d.toggleAll(false); }, false, {}},
      {"ticking one", [&](auto& d) { d.toggleOne("c", true, book); }, false, {"c"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(draft);
    EXPECT_EQ(draft.all, step.all);
    EXPECT_EQ(draft.selected, step.selected);
  }
  // The last step left c alone ticked with all off, so both answers come from the list.
  EXPECT_TRUE(draft.ticked("c"));
  EXPECT_FALSE(draft.ticked("a"));

  // What is kept: every account ticked one by one is all; a book without accounts covers none.
  EXPECT_EQ(AccountScopeDraft({false, {"c", "a", "b"}}).settled(book).all, true);
  // The three ids are in another order than the book's and still count as all.
  EXPECT_TRUE(AccountScopeDraft({false, {"c", "a", "b"}}).settled(book).selected.empty());
  EXPECT_FALSE(AccountScopeDraft({true, {}}).settled({}).all);
  EXPECT_EQ(AccountScopeDraft({false, {"c"}}).settled(book).selected, std::vector<std::string>{"c"});
}

TEST(MemberDeviceRowsTest, TitlesPreferTheCardThenTheStoredCodeThenTheId) {
  const std::string key = std::string(43, 'A') + "=";
  const DeviceCard card{"d0123456789abcdef", "plugin", key, key};
  // This differs from the id inside the card, so the first case shows which of the two the title
  // is made from.
  const std::string id = "dfedcba9876543210";
  struct Case {
    MemberDevice device;
    std::string title;
    bool plugin;
  };
  // In these cases only the device with a card is a plugin, as the kind stands in the card. Text
  // that is neither a card nor a code is shown as it is.
  const Case cases[] = {
      {{id, card.payload(), 0}, deviceShortCode(card.deviceId), true},
      {{id, "VOMA-OLD1-CODE", 0}, "VOMA-OLD1-CODE", false},
      {{id, "", 0}, deviceShortCode(id), false},
      {{"", "scribble", 0}, "scribble", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(memberDeviceTitle(c.device), c.title);
    EXPECT_EQ(isPluginDevice(c.device), c.plugin);
  }
  // A title made from an id therefore looks like a stored code.
  EXPECT_TRUE(deviceShortCode(id).starts_with("VOMA-"));
}

}  // namespace
}  // namespace voma::tests
