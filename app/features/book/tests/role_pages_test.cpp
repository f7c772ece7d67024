// The role list, the role editor and its account scope and bookkeeping pages:
// names cut to their width, a preset role's name and note in the interface
// language, copies, hidden rights that are kept, and saves the state turns down.
#include "features/book/role_editor.h"
#include "features/book/tests/members_pages_fixture.h"

namespace voma::tests {
namespace {

// Opens the role pages in a live view, changes them by clicks, key presses or committed text, and
// checks the outcome. For the role list and editor that is the shown fields, the notices and the
// roles in the state; for the account scope and bookkeeping pages it is the JSON they hand back on
// closing. Roles and accounts are put in the state before the page opens. Closing takes time, so
// tests wait until the editor is gone before they read what a save stored.
class RolePagesTest : public MembersPagesFixture {
 protected:
  // Without an id the editor starts a new role. The id is pasted into a quoted script literal, so
  // it must not hold a single quote.
  void openEditor(const std::string& groupId = {}) {
    ASSERT_NO_FATAL_FAILURE(showTall());
    openPage(QStringLiteral("RoleEditPage.qml"),
             QStringLiteral("{ canGoBack: true, groupId: '%1' }").arg(QString::fromStdString(groupId)));
    ASSERT_TRUE(find("roleEditPage"));
  }
  bool editorOpen() { return findVisibleIn(view.contentItem(), "roleEditPage") != nullptr; }
  QString nameShown() { return find("roleNameField")->property("text").toString(); }
  // Preset roles are removed in SetUp, so a test sees only the roles it added or saved itself.
  std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const PermissionGroup& g : s().members().groupsOf(bookId)) names.push_back(g.name);
    return names;
  }
};

TEST_F(RolePagesTest, TheListCountsHoldersOwnersIncluded) {
  addRole("g-cash", "Cashier");
  // addRole takes no note, so it is set on the entry just pushed to the end.
  access().groups().back().note = "  counts the till  ";
  addRole("g-audit", "Audit");
  // Cashier is held by this device's owner, A and B, which makes 3; Audit is held by B alone. The
  // owner counts like any other holder.
  seat({member("m-a", "A", {"g-cash"}), member("m-b", "B", {"g-cash", "g-audit"})}, MemberRole::owner, {"g-cash"});
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("RoleListPage.qml"));
  ASSERT_TRUE(find("roleListPage"));
  EXPECT_EQ(textsOf("roleTitle"), (std::vector<QString>{"Cashier", "Audit"}));
  EXPECT_EQ(textsOf("roleCount"), (std::vector<QString>{" · 3 members", " · 1 members"}));
  click(find("roleRow_g-audit"));
  ASSERT_TRUE(find("roleEditPage"));
  EXPECT_EQ(nameShown(), "Audit");
}

TEST_F(RolePagesTest, ANameIsCutToItsWidthWhenTheFieldIsLeftAndOnSave) {
  ASSERT_NO_FATAL_FAILURE(openEditor());
  QQuickItem* name = find("roleNameField");
  // Twenty letters with blanks around them: the name is trimmed and then cut to a width of 16,
  // which ends at "p". Cutting waits until the field loses the focus so that typing is not
  // disturbed.
  ASSERT_NO_FATAL_FAILURE(commit(name, QStringLiteral("  abcdefghijklmnopqrst ")));
  EXPECT_EQ(nameShown(), "  abcdefghijklmnopqrst ") << "kept while the field has the focus";
  find("roleNoteField")->forceActiveFocus();
  settle(50);
  EXPECT_EQ(nameShown(), "abcdefghijklmnop");

  // Wide characters count as two, so 8 of these 10 fill the width of 16. The save is clicked
  // straight from the field, without moving to another field first.
  ASSERT_NO_FATAL_FAILURE(commit(name, QStringLiteral("出纳出纳出纳出纳出纳")));
  click(find("roleSave"));
  settleUntil([&] { return !editorOpen(); });
  EXPECT_EQ(storedNames(), std::vector<std::string>{"出纳出纳出纳出纳"});
}

TEST_F(RolePagesTest, ABlankNameIsAskedForAndNothingIsStored) {
  ASSERT_NO_FATAL_FAILURE(openEditor());
  // Blanks alone count as no name, so the save must stop with a notice and leave the editor open.
  ASSERT_NO_FATAL_FAILURE(commit(find("roleNameField"), QStringLiteral("   ")));
  click(find("roleSave"));
  EXPECT_TRUE(editorOpen());
  EXPECT_EQ(notices(), std::vector<QString>{"Enter a role name"});
  EXPECT_TRUE(storedNames().empty());
}

TEST_F(RolePagesTest, ManagingHidesTheOtherRightsButKeepsThem) {
  addRole("g-cash", "Cashier");
  ASSERT_NO_FATAL_FAILURE(openEditor("g-cash"));
  // The editor object behind the page is reached directly, to set rights without going through
  // their controls.
  auto* editor = view.rootObject()->findChild<RoleEditor*>(QStringLiteral("roleEditor"));
  ASSERT_TRUE(editor);
  editor->setViewBalance(true);
  // Scope 1 stands for own entries, as the stored TxScope::own below confirms. Both values are set
  // before managing is switched on, so there is something to lose.
  editor->setScope(RoleEditor::Edit, 1);
  click(find("roleManageSwitch"));
  EXPECT_TRUE(editor->manageLedger());
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "roleRights"));
  EXPECT_TRUE(find("roleManageNote"));
  // Switching managing off again must bring back the same rights, not defaults; the save then
  // shows they also reach the state.
  click(find("roleManageSwitch"));
  ASSERT_TRUE(find("roleRights"));
  EXPECT_TRUE(editor->viewBalance());
  EXPECT_EQ(editor->editTxs(), 1);
  click(find("roleSave"));
  settleUntil([&] { return !editorOpen(); });
  const auto stored = s().members().groupById("g-cash");
  EXPECT_TRUE(stored->viewBalance);
  EXPECT_EQ(stored->editTxs, TxScope::own);
  EXPECT_FALSE(stored->manageLedger);
}

TEST_F(RolePagesTest, ACopyTakesTheUnsavedChangesAndLeavesTheRoleAsStored) {
  addRole("g-cash", "Cashier");
  ASSERT_NO_FATAL_FAILURE(openEditor("g-cash"));
  auto* editor = view.rootObject()->findChild<RoleEditor*>(QStringLiteral("roleEditor"));
  // Changed but not saved, so the copy and the stored role must differ in this right afterwards.
  editor->setViewBalance(true);
  click(find("roleCopy"));
  settleUntil([&] { return !editorOpen(); });
  const auto groups = s().members().groupsOf(bookId);
  ASSERT_EQ(groups.size(), 2u);
  // The copy needs a name of its own and gets a number after the original's.
  EXPECT_EQ(groups[1].name, "Cashier 2");
  EXPECT_TRUE(groups[1].viewBalance);
  EXPECT_FALSE(groups[0].viewBalance) << "the role under edit is not saved";
}

TEST_F(RolePagesTest, SavesCopiesAndDeletesRefusedAfterTheRightWentStayWithANotice) {
  addRole("g-cash", "Cashier");
  ASSERT_NO_FATAL_FAILURE(openEditor("g-cash"));
  // Taken away with the editor already open, so its buttons can still be clicked and each action
  // has to be refused.
  ASSERT_NO_FATAL_FAILURE(loseManageRight());
  const QString refused = QStringLiteral("Not saved: you no longer manage this book.");
  // The actions share one open editor: if one of them closed it, the next click would have no
  // button to reach.
  for (const char* action : {"roleSave", "roleCopy", "roleDelete"}) {
    SCOPED_TRACE(action);
    click(find(action));
    EXPECT_TRUE(editorOpen());
    // Only the latest notice is compared, as earlier rounds raise the same one.
    EXPECT_EQ(notices().back(), refused);
  }
  // One unchanged name rules out a stored copy and a deletion alike.
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Cashier"});
}

// The note of a preset role reads in the interface language; a save that leaves
// it alone keeps the stored text the other devices read, a typed note is stored.
TEST_F(RolePagesTest, APresetRolesNoteShowsInTheInterfaceLanguageAndIsStoredOnlyWhenTyped) {
  // Picked by its place in the preset list; the assertion on its key stops the test if that order
  // changes.
  const PermissionGroup preset = seedPermGroups(bookId).at(3);
  ASSERT_EQ(seedPermKeyOf(preset.id), "report");
  const struct {
    const char* language;
    const char* shown;
    const char* typed;
    bool byKeys;  // else committed as an input method does
  } cases[] = {
      {"en", "Records every type, sees only own entries; cannot edit or delete.", "Till only", true},
      {"ru", "Записывает все типы, видит только свои записи; не может изменять и удалять.", "Только касса", false},
  };
  // Looks the role up again at each call, so a check after a save sees the new values.
  const auto stored = [&] { return s().members().groupById(preset.id); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Puts back the untouched preset, since the round before left a typed note and a changed right
    // in the state.
    std::erase_if(access().groups(), [&](const PermissionGroup& g) { return g.id == preset.id; });
    access().groups().push_back(preset);
    // The language is set before the editor opens, because the text shown is checked right after
    // opening.
    runToEnd(s().profile().setLocaleOverride(std::string(c.language)));
    ASSERT_NO_FATAL_FAILURE(openEditor(preset.id));
    EXPECT_EQ(find("roleNoteField")->property("text").toString(), QString::fromUtf8(c.shown));
    // Changes an unrelated right so that the save has something to write; otherwise an unchanged
    // note would prove nothing.
    click(find("roleBalanceSwitch"));
    click(find("roleSave"));
    ASSERT_TRUE(settleUntil([&] { return !editorOpen(); }));
    ASSERT_TRUE(stored());
    EXPECT_TRUE(stored()->viewBalance) << "the save went through";
    EXPECT_EQ(stored()->note, preset.note) << "the note shown was not typed: the stored text stays";

    ASSERT_NO_FATAL_FAILURE(openEditor(preset.id));
    QQuickItem* note = find("roleNoteField");
    EXPECT_EQ(note->property("text").toString(), QString::fromUtf8(c.shown));
    note->forceActiveFocus();
    // Selects the shown note first, so that typed keys replace it instead of adding to it.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    if (c.byKeys)
      ASSERT_NO_FATAL_FAILURE(type(note, QString::fromUtf8(c.typed)));
    else
      ASSERT_NO_FATAL_FAILURE(commit(note, QString::fromUtf8(c.typed)));
    click(find("roleSave"));
    ASSERT_TRUE(settleUntil([&] { return !editorOpen(); }));
    EXPECT_EQ(stored()->note, c.typed);
  }
}

// A preset role's name reads in the interface language, as the top bar has it.
// Only a name the user types is stored, and only that is cut to the name's width:
// the shown name may be wider, and focusing the field and leaving it stores nothing.
TEST_F(RolePagesTest, APresetRolesNameShowsInTheInterfaceLanguageAndIsStoredOnlyWhenTyped) {
  // Taken by its place in the preset list, and guarded by the key check in the same way.
  const PermissionGroup preset = seedPermGroups(bookId).at(4);
  ASSERT_EQ(seedPermKeyOf(preset.id), "report-ap");
  // "Report with approval" is 20 characters wide, over the limit of 16, so a wrong cut of the
  // shown name would be noticed. The typed "Reports by the till" has 19 and loses its last three;
  // "Касса" fits and is stored whole.
  const struct {
    const char* language;
    const char* shown;
    const char* typed;
    const char* stored;
    bool byKeys;  // else committed as an input method does
  } cases[] = {
      {"en", "Report with approval", "Reports by the till", "Reports by the t", true},
      {"ru", "Отчёты с согласованием", "Касса", "Касса", false},
  };
  const auto stored = [&] { return s().members().groupById(preset.id); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // A name typed in the round before would be shown as it is in any language, so the preset is
    // restored first.
    std::erase_if(access().groups(), [&](const PermissionGroup& g) { return g.id == preset.id; });
    access().groups().push_back(preset);
    runToEnd(s().profile().setLocaleOverride(std::string(c.language)));
    ASSERT_NO_FATAL_FAILURE(openEditor(preset.id));
    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(nameShown(), shown);
    QQuickItem* name = find("roleNameField");
    // Entering and leaving the field is what cuts a typed name. The two focus assertions make sure
    // that really happened, or the check on the uncut name would be empty.
    click(name);
    ASSERT_TRUE(name->hasActiveFocus());
    click(find("roleNoteField"));
    ASSERT_FALSE(name->hasActiveFocus());
    EXPECT_EQ(nameShown(), shown) << "the shown name is not cut when the field is left";
    // A change to another right gives the save something to store while the name stays untouched.
    click(find("roleBalanceSwitch"));
    click(find("roleSave"));
    ASSERT_TRUE(settleUntil([&] { return !editorOpen(); }));
    ASSERT_TRUE(stored());
    EXPECT_TRUE(stored()->viewBalance) << "the save went through";
    EXPECT_EQ(stored()->name, preset.name) << "the name shown was not typed: the stored name stays";

    ASSERT_NO_FATAL_FAILURE(openEditor(preset.id));
    name = find("roleNameField");
    EXPECT_EQ(nameShown(), shown);
    name->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    if (c.byKeys)
      ASSERT_NO_FATAL_FAILURE(type(name, QString::fromUtf8(c.typed)));
    else
      ASSERT_NO_FATAL_FAILURE(commit(name, QString::fromUtf8(c.typed)));
    click(find("roleSave"));
    ASSERT_TRUE(settleUntil([&] { return !editorOpen(); }));
    // The cut applies to the typed name, so the stored text can be shorter than what was entered.
    EXPECT_EQ(stored()->name, c.stored);
  }
}

TEST_F(RolePagesTest, TheAccountScopePageTicksAsTheUserExpects) {
  for (const char* name : {"Cash", "Card", "Bank"}) {
    s().setup().addAccount("CNY", std::nullopt, std::nullopt, name, 0, AccountType::cash);
  }
  // Ids are made when the accounts are added, so they are collected here in the book's order for
  // the rows to be found by index.
  std::vector<std::string> ids;
  for (const Account& a : s().bookAccounts(bookId)) ids.push_back(a.id);
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("AccountScopePage.qml"), QStringLiteral("{ canGoBack: true, allAccounts: true, accountIds: [] }"));
  ASSERT_TRUE(find("accountScopePage"));
  const auto row = [&](int i) { return find(QString::fromStdString("accountRow_" + ids[i])); };
  const auto ticked = [&](QQuickItem* item) { return item->property("value").toBool(); };
  // Unticking one row while all are covered turns "all" into a list of the others: rows 0 and 2
  // stay ticked. Ticking row 1 again completes the list, which becomes "all" once more.
  click(row(1));
  EXPECT_FALSE(ticked(find("allAccountsRow")));
  EXPECT_TRUE(ticked(row(0)));
  EXPECT_FALSE(ticked(row(1)));
  EXPECT_TRUE(ticked(row(2)));
  click(row(1));
  EXPECT_TRUE(ticked(find("allAccountsRow"))) << "the last one ticked covers all";
  // Clicking "all" while it is on clears every row, so ticking row 2 leaves just that id in the
  // result.
  click(find("allAccountsRow"));
  click(row(2));
  click(find("accountScopeSave"));
  EXPECT_EQ(result(), QString::fromStdString(R"({"all":false,"ids":[")" + ids[2] + R"("]})"));

  openPage(QStringLiteral("AccountScopePage.qml"), QStringLiteral("{ canGoBack: true, allAccounts: false, accountIds: [] }"));
  click(row(0));
  ASSERT_NO_FATAL_FAILURE(goBack(QStringLiteral("accountScopePage")));
  // The sink still held the JSON of the first page, so "none" shows that this page closed and
  // passed on no choice, although a row had been ticked.
  EXPECT_EQ(result(), "none") << "the back control hands back nothing";
}

TEST_F(RolePagesTest, WithoutAccountsAllAccountsCoversNothing) {
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("AccountScopePage.qml"), QStringLiteral("{ canGoBack: true, allAccounts: false, accountIds: [] }"));
  // With no account to cover, ticking "all" has no effect, and the saved result stays at false
  // with an empty list.
  click(find("allAccountsRow"));
  click(find("accountScopeSave"));
  EXPECT_EQ(result(), R"({"all":false,"ids":[]})");
}

TEST_F(RolePagesTest, TheBookkeepingPageKeepsAnApprovalWhileItsKindIsOff) {
  ASSERT_NO_FATAL_FAILURE(showTall());
  // The expense kind starts on with its approval set; the income kind starts off, and no approval
  // flag is passed for it.
  openPage(QStringLiteral("BookPermPage.qml"),
           QStringLiteral("{ canGoBack: true, flags: { addExpense: true, approveExpense: true, addIncome: false } }"));
  ASSERT_TRUE(find("bookPermPage"));
  QQuickItem* expense = find("bookPerm_addExpense");
  ASSERT_TRUE(findVisibleIn(expense, "approvalChip"));
  click(findVisibleIn(expense, "bookPermSwitch"));
  EXPECT_FALSE(findVisibleIn(expense, "approvalChip")) << "the chip hides with its kind";
  click(findVisibleIn(find("bookPerm_addIncome"), "bookPermSwitch"));
  click(find("bookPermSave"));
  // approveExpense is still true although its kind was switched off, so switching the kind on
  // later finds the approval as it was. The income approval, never passed in, is not added to the
  // result.
  EXPECT_EQ(result(), R"({"addExpense":false,"approveExpense":true,"addIncome":true})");
}

}  // namespace
}  // namespace voma::tests
