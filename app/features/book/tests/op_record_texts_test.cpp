// How a change record reads: its change lines, its title, its amount and who
// made it, in the tables the activity log and the record page show.
#include <gtest/gtest.h>

#include "features/book/op_actor_label.h"
#include "features/book/op_amount_figures.h"
#include "features/book/op_change_lines.h"
#include "features/book/op_record_title.h"
#include "l10n/app_localizations.h"
#include "state/members/book_members.h"
#include "features/book/tests/gui_state_fixture.h"

namespace voma::tests {
namespace {

// Checks the functions that turn a stored change record into the text shown for it, mostly by
// tables of input and expected output. Change lines, titles and amounts need no state: the test
// hands the record's parts and a language straight to the function. The actor label runs on a
// loaded state, because it depends on the book's members, the owner's devices and the member this
// device acts as. Most cases use the English strings from en(); other languages are looked up
// where they are needed.
const AppLocalizations& en() { return lookupAppLocalizations(QStringLiteral("en")); }

TEST(OpChangeLinesTest, EachFormOfLineReads) {
  // The scope is part of the input because the same key can read differently: "name" is the ledger
  // name in a book record and the role name in a member record.
  struct Case {
    const char* lang;
    std::string scope;
    std::string text;
    QStringList lines;
  };
  // Each stored line is a key, a colon and a value or an old→new pair; "account:Cash→Bank" reads
  // "Account：Cash → Bank", and an empty side keeps its arrow. Lines with an unknown key or
  // pipeline stay as stored, blank lines vanish, and "features" gives no line. Times are
  // milliseconds since the epoch: the two differ by 3,600,000, so they read one hour apart.
  // 1790000000000 is 14:13 UTC, so the expected 22:13 holds for a local time eight hours ahead. A
  // time that is no number is shown as text.
  const std::vector<Case> cases = {
      {"en", "tx", "account:Cash→Bank\nnote:→Lunch", {"Account：Cash → Bank", "Note： → Lunch"}},
      {"en", "tx", "type:expense→income", {"Type：Expense → Income"}},
      {"en", "book", "mode:local:private", {"On device → Private cloud"}},
      {"en", "book", "mode:cloud:local", {"Private cloud → On device"}},
      {"en", "book", "fx:USD:off\nfx:USD", {"Manual rates：USD Off", "Manual rates：USD"}},
      {"en", "book", "cover", {"Ledger cover"}},
      {"en", "book", "name:Old→New", {"Ledger name：Old → New"}},
      {"en", "member", "name:Old→New", {"Role name：Old → New"}},
      {"en", "member", "viewTxs:none→own", {"View transactions：No permission to view → Own transactions only"}},
      {"en", "member", "role:viewer\nmanageLedger:on", {"Role：Viewer", "Manage members and roles：On"}},
      {"en", "member", "addExpense:off", {"Bookkeeping · Expense approval：Off"}},
      {"en", "book", "pipeline:payment_corp\npipeline:reimburse",
       {"Edit Corporate payment flow", "Edit Reimburse flow"}},
      {"en", "book", "pipeline:someday", {"pipeline:someday"}},
      {"en", "book", "merchant: Bakery ", {"Add merchant：Bakery"}},
      {"en", "book", "payment_corp:on", {"Corporate payment：On"}},
      {"en", "tx", "time:1790000000000→1790003600000", {"Date：Sep 21, 2026 22:13 → Sep 21, 2026 23:13"}},
      {"en", "tx", "time: soon →", {"Date：soon → "}},
      {"en", "book", "Food → Meals\n:odd\n\n  ", {"Food → Meals", ":odd"}},
      {"en", "book", "color:red", {"red"}},
      {"en", "book", "features", {}},
      {"en", "book", "", {}},
      {"ru", "book", "pipeline:reimburse\nfx:EUR:off", {"Настроить: Возмещение", "Ручные курсы：EUR Выкл."}},
      {"zh", "tx", "pipeline:reimburse\nnote:→午饭", {"设置报销流程", "备注： → 午饭"}},
  };
  for (const Case& c : cases) {
    const QString lang = QString::fromLatin1(c.lang);
    // The language goes in twice, as the string table and as the code, and the two must agree.
    EXPECT_EQ(opChangeLines(lookupAppLocalizations(lang), c.text, lang, c.scope), c.lines) << c.text;
  }
  EXPECT_TRUE(opChangeLines(en(), std::nullopt, QStringLiteral("en"), "book").isEmpty());
}

// Fields not passed keep the defaults of OpRecord, so a case shows just what its title depends on.
OpRecord recordOf(std::string scope, std::string action, std::optional<std::string> subject = std::nullopt,
                  std::optional<std::string> text = std::nullopt, std::optional<std::string> txType = std::nullopt) {
  OpRecord record;
  record.scope = std::move(scope);
  record.action = std::move(action);
  record.subjectId = std::move(subject);
  record.text = std::move(text);
  record.txType = std::move(txType);
  return record;
}

TEST(OpRecordTitleTest, ByScopeSubjectAndAction) {
  struct Case {
    OpRecord record;
    QString title;
  };
  // The subject's id prefix picks the noun: "pg-" is a role, "m-" a member, "mer-" a merchant,
  // "c-" a category. Unlisted actions such as hide and rename read as an edit, while an added
  // transaction shows its type without a verb. A transaction without a type reads as an expense.
  // Changed fields follow the title's own order, not the text's: note, to, account and type become
  // Type·Account·Note, with no part for "to".
  const std::vector<Case> cases = {
      {recordOf("book", "edit", std::nullopt, "expense:on\npayment:off"), "Edit book settings"},
      {recordOf("book", "edit", "", "pipeline:collect"), "Edit book"},
      {recordOf("book", "edit", std::nullopt, "cover"), "Edit book"},
      {recordOf("tx", "edit", "t-1", "account:Cash→Bank\ntime:1→2", "expense"), "Edit expense·Account·Time"},
      {recordOf("tx", "edit", "t-1", "note:→Lunch\nto:A→B\naccount:A→B\ntype:expense→income", "expense"),
       "Edit expense·Type·Account·Note"},
      {recordOf("tx", "edit", "t-1", std::nullopt, "income"), "Edit income"},
      {recordOf("tx", "delete", "t-1", std::nullopt, "transfer"), "Delete transfer"},
      {recordOf("tx", "delete", "t-1"), "Delete expense"},
      {recordOf("tx", "add", "t-1", std::nullopt, "income"), "Income"},
      {recordOf("account", "add", "a-1"), "Add account"},
      {recordOf("account", "hide", "a-1"), "Edit account"},
      {recordOf("member", "add", "pg-1"), "New role"},
      {recordOf("member", "edit", "pg-1"), "Edit role"},
      {recordOf("member", "add", "m-1"), "Invite member"},
      {recordOf("member", "delete", "m-1"), "Remove device"},
      {recordOf("member", "remove", "m-1"), "Delete member"},
      {recordOf("book", "edit", "mer-1"), "Edit merchant"},
      {recordOf("book", "add", "mer-1"), "Add merchant"},
      // Books made before the id rule hold wizard merchants named "merchant-…".
      {recordOf("book", "edit", "merchant-7"), "Edit merchant"},
      {recordOf("book", "delete", "c-1"), "Delete category"},
      {recordOf("book", "rename", "c-1"), "Edit category"},
  };
  for (const Case& c : cases) EXPECT_EQ(opRecordTitle(en(), c.record), c.title) << c.title.toStdString();
  const AppLocalizations& zh = lookupAppLocalizations(QStringLiteral("zh"));
  EXPECT_EQ(opRecordTitle(zh, recordOf("tx", "edit", "t-1", "account:A→B", "expense")), QStringLiteral("修改支出·账户"));
}

TEST(OpAmountFiguresTest, ChangedAmountsShowBothInTheirOwnMinorUnits) {
  struct Case {
    OpAmounts amounts;
    OpAmountFigures figures;
  };
  // Two amounts that differ fill both figures: 1000 and 1500 give 10.00 and 15.00. Equal amounts,
  // or just one, fill only the second figure. The fifth value counts when both are missing: 99 is
  // passed over beside 1500, but 2599 with USD gives 25.99. BTC has eight decimals, so 150000000
  // is 1.50 and 123456789 is 1.23456789; trailing zeros go, but two decimals stay.
  const std::vector<Case> cases = {
      {{1000, 1500, {}, {}, {}, {}}, {"10.00", "15.00"}},
      {{1500, 1500, {}, {}, {}, {}}, {"", "15.00"}},
      {{std::nullopt, 1500, {}, {}, 99, {}}, {"", "15.00"}},
      {{1000, std::nullopt, {}, {}, {}, {}}, {"", "10.00"}},
      {{150000000, 123456789, "BTC", "BTC", {}, {}}, {"1.50", "1.23456789"}},
      {{{}, {}, {}, {}, 2599, "USD"}, {"", "25.99"}},
      {{{}, {}, {}, {}, {}, {}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opAmountFigures(c.amounts, QStringLiteral("en")), c.figures) << c.figures.after.toStdString();
  }
}

class OpActorLabelTest : public GuiStateFixture {};

TEST_F(OpActorLabelTest, OwnersOtherDevicesByNameOrKindAndOthersSeeTheBookOwner) {
  AppState& s = loadState();
  s.device.deviceId = "d-self";
  Book book;
  book.id = "b1";
  book.mode = BookMode::private_;
  s.books = {book};
  s.currentBookId = "b1";
  Person owner;
  owner.id = "m-o";
  owner.name = "Ann";
  owner.role = MemberRole::owner;
  // Starts as a copy of the owner, so the role has to be set back below or the book would have two
  // owners.
  Person member = owner;
  member.id = "m-x";
  member.name = "Bo";
  member.alias = "Bo";
  member.role = MemberRole::member;
  s.members().setMembers("b1", {owner, member});
  const auto device = [](const char* cloudId, const char* name, OwnerDeviceKind kind) {
    OwnerDevice made;
    // The record's own id differs from its cloud id on purpose: the cases name devices by cloud
    // id, so a lookup by the wrong one would fail.
    made.id = std::string("od-") + cloudId;
    made.bookId = "b1";
    made.cloudId = cloudId;
    made.name = name;
    made.kind = kind;
    return made;
  };
  // The name "我" means "me" and would not tell the devices apart, so that device is expected to
  // read by its kind; the padded name is expected trimmed.
  access().ownerDevices() = {device("d-desk", "我", OwnerDeviceKind::desktop),
                             device("d-phone", " Kim's phone ", OwnerDeviceKind::phone),
                             device("d-tab", "", OwnerDeviceKind::phone)};
  // Makes this device act as the owner, which is what lets the owner's other devices be named.
  access().bookActor()["b1"] = "m-o";
  const QString ownLabel = QString::fromStdString(s.members().memberLabel(owner));
  // Without this check an empty label would let the ownLabel cases pass for nothing.
  ASSERT_FALSE(ownLabel.isEmpty());
  struct Case {
    std::string actor;
    std::optional<std::string> device;
    QString label;
  };
  // This device itself and a device no longer on record fall back to the member's label. A device
  // is ignored for a member who is not the owner, and an actor who is no longer a member gets no
  // label.
  const std::vector<Case> cases = {
      {"m-o", std::nullopt, ownLabel},      {"m-o", "", ownLabel},
      {"m-o", "d-self", ownLabel},          {"m-o", "d-desk", "Desktop"},
      {"m-o", "d-phone", "Kim's phone"},    {"m-o", "d-tab", "Phone"},
      {"m-o", "d-gone", ownLabel},          {"m-x", "d-desk", "Bo"},
      {"m-left", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opActorLabel(s, en(), c.actor, "b1", c.device), c.label) << c.actor << " " << c.device.value_or("-");
  }
  // The same record and device now read differently, because only the member this device acts as
  // has changed.
  access().bookActor()["b1"] = "m-x";
  EXPECT_EQ(opActorLabel(s, en(), "m-o", "b1", "d-desk"), QStringLiteral("Book owner")) << "another member's view";
}

}  // namespace
}  // namespace voma::tests
