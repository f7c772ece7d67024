// The members page: who is listed where, what each viewer may open, the picker
// of an approval step, and the whole road from a new role to a member's rights.
#include "features/book/tests/members_pages_fixture.h"

namespace voma::tests {
namespace {

// The tests seat people and roles, open the page and read what it lists through object names that
// carry ids, such as memberCard_m-two. A member with two roles has two cards, so allVisible is
// used where the copies matter. In picking mode a tap ticks a person instead of opening one: Save
// hands the ids back, to result() or to the step editor, and the back control hands back nothing.
// The last test goes through the pages as a user would and checks the rights in the state as well.
class MembersPageTest : public MembersPagesFixture {
 protected:
  std::vector<QString> sectionTitles() { return textsOf("memberSectionTitle"); }
  // Looks at once without waiting, which suits checks that an item is absent.
  bool shown(const QString& name) { return findVisibleIn(view.contentItem(), name) != nullptr; }
  QQuickItem* card(const std::string& id) { return find(QString::fromStdString("memberCard_" + id)); }
};

TEST_F(MembersPageTest, SectionsFollowTheRolesWithTheUngroupedLast) {
  addRole("g-cash", "Cashier");
  // Nobody holds this role, so it has no section in the titles below.
  addRole("g-empty", "Nobody");
  addRole("g-audit", "Audit");
  Person note = member("m-note", "Noted", {"g-audit"});
  // The blanks around the note are dropped in the subtitle expected below.
  note.note = "  pays the rent ";
  // The role g-deleted was never added, so m-gone ends up among the ungrouped.
  seat({member("m-two", "Two roles", {"g-cash", "g-audit"}), note, member("m-gone", "Left over", {"g-deleted"})});
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("MembersPage.qml"));
  ASSERT_TRUE(find("membersPage"));
  // Audit counts m-two and m-note, and Cashier counts m-two again, so five cards stand for four
  // people. The owner is not in the list given to seat: it is the person using the app.
  EXPECT_EQ(sectionTitles(), (std::vector<QString>{"Owner · 1 people", "Cashier · 1 people", "Audit · 2 people",
                                                   "Ungrouped · 1 people"}));
  EXPECT_EQ(allVisible("memberCard_m-two").size(), 2u) << "listed under each of its roles";
  EXPECT_EQ(textsOf("memberSubtitle"), (std::vector<QString>{"Owner", "Unbound · Collaborate after cloud",
                                                             "Unbound · Collaborate after cloud", "pays the rent",
                                                             "Unbound · Collaborate after cloud"}));

  // Without an owner record there is no owner section; the invite row then comes first.
  access().members()[bookId] = {member("m-two", "Two roles", {"g-cash"})};
  // The member list was replaced directly, so the listeners have to be told before the page can
  // follow.
  s().notifyListeners();
  settle();
  EXPECT_EQ(sectionTitles(), (std::vector<QString>{"Cashier · 1 people"}));
}

TEST_F(MembersPageTest, WhatEachViewerMayOpen) {
  addRole("g-manage", "Managers", true);
  addRole("g-staff", "Staff");
  makeCloud();
  struct Case {
    const char* viewer;
    MemberRole role;
    std::vector<std::string> groups;
    bool picking;
    bool manageRoles;
    bool ownerOpens;
    bool memberOpens;
  };
  // Only the owner may open an owner's card. The manager's right comes from g-manage, the role
  // added with true. The picker has the same role as the other member and differs by the picking
  // mode alone.
  const Case cases[] = {
      {"owner", MemberRole::owner, {}, false, true, true, true},
      {"manager", MemberRole::member, {"g-manage"}, false, true, false, true},
      {"other member", MemberRole::member, {"g-staff"}, false, false, false, false},
      {"picker", MemberRole::member, {"g-staff"}, true, false, false, false},
  };
  ASSERT_NO_FATAL_FAILURE(showTall());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer);
    Person owner = member("m-owner", "Boss", {}, MemberRole::owner);
    seat({owner, member("m-staff", "Sam", {"g-staff"})}, c.role, c.groups);
    openPage(QStringLiteral("MembersPage.qml"),
             c.picking ? QStringLiteral("{ canGoBack: true, picking: true, pickedIds: [] }") : QStringLiteral("{ canGoBack: true }"));
    ASSERT_TRUE(find("membersPage"));
    EXPECT_EQ(shown("manageRoles"), c.manageRoles);
    EXPECT_EQ(shown("membersSave"), c.picking);
    EXPECT_EQ(shown("memberTick"), c.picking);
    // Reads the flag from the model's rows instead of clicking, which would leave the page. In
    // picking mode the answer is false whatever the row says.
    const auto opens = [&](const std::string& id) {
      QObject* model = view.rootObject()->findChild<QObject*>(QStringLiteral("membersModel"));
      for (const QVariant& section : model->property("sections").toList()) {
        for (const QVariant& row : section.toMap().value("rows").toList()) {
          if (row.toMap().value("id").toString().toStdString() == id) {
            return !c.picking && row.toMap().value("opens").toBool();
          }
        }
      }
      // An id on no row also counts as one that does not open.
      return false;
    };
    EXPECT_EQ(opens("m-owner"), c.ownerOpens);
    EXPECT_EQ(opens("m-staff"), c.memberOpens);
    // Each viewer gets a page of its own, so the one just checked is taken away before the next is
    // opened.
    run(QStringLiteral("PageNav.popToHome(navigator)"));
    settle();
  }
}

TEST_F(MembersPageTest, TheOwnersOwnCardOpensTheMePage) {
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("MembersPage.qml"));
  ASSERT_TRUE(find("membersPage"));
  // The viewer's member id is the id of this device, so this is the owner's own card.
  click(card(kMyDevice));
  EXPECT_TRUE(find("mePage"));
}

TEST_F(MembersPageTest, AManagerOfALocalBookSeesTheInviteRowDisabled) {
  // makeCloud is not called, so the book stays a local one.
  ASSERT_NO_FATAL_FAILURE(showTall());
  openPage(QStringLiteral("MembersPage.qml"));
  ASSERT_TRUE(find("inviteRow"));
  EXPECT_EQ(textsOf("inviteSubtitle"), std::vector<QString>{"Only a private-cloud ledger can add members"});
}

TEST_F(MembersPageTest, PickingTicksBothCopiesAndSaveHandsBackTheIdsInOrder) {
  addRole("g-cash", "Cashier");
  addRole("g-audit", "Audit");
  seat({member("m-two", "Two roles", {"g-cash", "g-audit"}), member("m-one", "One", {"g-cash"})});
  ASSERT_NO_FATAL_FAILURE(showTall());
  // m-left is nobody in this book and has no card to tap, yet it must come back with the result.
  openPage(QStringLiteral("MembersPage.qml"),
           QStringLiteral("{ canGoBack: true, picking: true, pickedIds: ['m-left', 'm-one'] }"));
  ASSERT_TRUE(find("membersPage"));
  EXPECT_EQ(textsOf("membersSave").size(), 1u);
  const std::vector<QQuickItem*> copies = allVisible("memberCard_m-two");
  ASSERT_EQ(copies.size(), 2u);
  // Only the second copy is tapped. The tick belongs to the id, so the first has to show it too.
  click(copies[1]);
  for (QQuickItem* copy : allVisible("memberCard_m-two")) {
    QQuickItem* tick = findVisibleIn(copy, "memberTick");
    ASSERT_TRUE(tick);
    EXPECT_TRUE(tick->property("value").toBool()) << "both copies change together";
  }
  click(card(kMyDevice));  // owners can be picked too
  click(find("membersSave"));
  // The ids stand in the order of picking, not that of the page: the two given at the start, then
  // m-two, then the owner, whose section is at the top.
  EXPECT_EQ(result(), R"(["m-left","m-one","m-two","d0123456789abcdef"])");

  // Leaving by the back control hands back nothing.
  openPage(QStringLiteral("MembersPage.qml"), QStringLiteral("{ canGoBack: true, picking: true, pickedIds: [] }"));
  // Someone is ticked before leaving, so "none" shows that the pick was dropped and not that there
  // was none.
  click(card("m-one"));
  ASSERT_NO_FATAL_FAILURE(goBack(QStringLiteral("membersPage")));
  EXPECT_EQ(result(), "none");
}

// The approval-step editor picks a step's people on this page, over the dialog:
// Save sets them on the step; the back control leaves the step as it was.
TEST_F(MembersPageTest, TheStepEditorPicksAStepsPeopleHere) {
  seat({member("m-one", "One"), member("m-two", "Two")});
  ASSERT_NO_FATAL_FAILURE(showTall());
  openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
  click(find("editRoute_advance"));
  ASSERT_TRUE(popupOpen("stepEditor"));
  auto* editor = view.rootObject()->findChild<QObject*>(QStringLiteral("stepEditorModel"));
  ASSERT_TRUE(editor);
  // Reads the rows again on each call, since a map kept from earlier would not show a later
  // change.
  auto firstStep = [&] { return editor->property("rows").toList().front().toMap(); };
  const QString stepId = firstStep().value("id").toString();
  ASSERT_TRUE(firstStep().value("memberIds").toStringList().isEmpty());

  // The row is named after the step's id, which is why the id is taken from the model first.
  click(find(QStringLiteral("swipe-") + stepId));
  ASSERT_TRUE(popupOpen("stepPeoplePicker"));
  ASSERT_TRUE(find("membersPage"));
  click(card("m-two"));
  click(find("membersSave"));
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, "stepPeoplePicker"); }));
  EXPECT_TRUE(isPopupOpen(view, "stepEditor")) << "the editor stays open under the picker";
  EXPECT_EQ(firstStep().value("memberIds").toStringList(), QStringList{"m-two"});

  click(find(QStringLiteral("swipe-") + stepId));
  ASSERT_TRUE(popupOpen("stepPeoplePicker"));
  // m-one is ticked when the picker is left, so the unchanged list below shows that the tick was
  // not taken over.
  click(card("m-one"));
  ASSERT_NO_FATAL_FAILURE(goBack(QStringLiteral("membersPage")));
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, "stepPeoplePicker"); }));
  EXPECT_EQ(firstStep().value("memberIds").toStringList(), QStringList{"m-two"});
}

// The road a user takes: a role "Cashier" limited to one account, given to a
// member, narrows what that member may see in the state.
TEST_F(MembersPageTest, ARoleLimitedToOneAccountNarrowsTheMembersRights) {
  s().setup().addAccount("CNY", std::nullopt, std::nullopt, "Cash box", 0, AccountType::cash);
  s().setup().addAccount("CNY", std::nullopt, std::nullopt, "Bank", 0, AccountType::debit);
  // The accounts are expected in the order they were added: the cash box first, the bank second.
  const std::string cashBox = s().bookAccounts(bookId).at(0).id;
  const std::string bank = s().bookAccounts(bookId).at(1).id;
  seat({member("m-sam", "Sam")});
  // The starting point: without a role the member does not cover the cash box, so the right
  // checked at the end comes from the new role.
  const Person before = *s().members().person("m-sam");
  EXPECT_FALSE(s().members().permsOf(before).coversAccount(cashBox));

  ASSERT_NO_FATAL_FAILURE(showTall());
  openBookPage(QStringLiteral("BookSettingsPage.qml"));
  // Each page slides in before it is tapped.
  click(find("settingsTile_members"));
  ASSERT_TRUE(find("membersPage"));
  settle(500);
  click(find("manageRoles"));
  ASSERT_TRUE(find("roleListPage"));
  settle(500);
  click(find("newRole"));
  ASSERT_TRUE(find("roleEditPage"));
  settle(500);
  ASSERT_NO_FATAL_FAILURE(type(find("roleNameField"), QStringLiteral("Cashier")));
  click(find("roleAccountScope"));
  ASSERT_TRUE(find("accountScopePage"));
  settle(500);
  click(find(QString::fromStdString("accountRow_" + cashBox)));
  click(find("accountScopeSave"));
  ASSERT_TRUE(find("roleEditPage"));
  settle(500);
  // The form shows the new scope already, before roleSave is clicked.
  EXPECT_EQ(textsOf("rowValue").front(), "Some accounts");
  click(find("roleSave"));
  // The groups are read only after the edit page is gone, so that the save has had time to finish.
  settleUntil([&] { return !findVisibleIn(view.contentItem(), "roleEditPage"); });
  settle(500);
  const auto groups = s().members().groupsOf(bookId);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "Cashier");
  EXPECT_EQ(groups[0].accountIds, std::vector<std::string>{cashBox});

  ASSERT_NO_FATAL_FAILURE(goBack(QStringLiteral("roleListPage")));
  settle(500);
  click(card("m-sam"));
  ASSERT_TRUE(find("memberEditPage"));
  settle(500);
  // The role's id was made during the save, so the name of its row is built from the group read
  // out of the state.
  click(find(QString::fromStdString("memberRole_" + groups[0].id)));
  click(find("memberSave"));
  settleUntil([&] { return !findVisibleIn(view.contentItem(), "memberEditPage"); });
  settle(500);
  // Fetched again because before is a copy and still has no role.
  const Person after = *s().members().person("m-sam");
  EXPECT_EQ(after.permGroupIds, std::vector<std::string>{groups[0].id});
  EXPECT_TRUE(s().members().permsOf(after).coversAccount(cashBox));
  EXPECT_FALSE(s().members().permsOf(after).coversAccount(bank));
  // The member has moved to the new role's section, and with nobody left over the ungrouped
  // section is gone.
  EXPECT_EQ(sectionTitles(), (std::vector<QString>{"Owner · 1 people", "Cashier · 1 people"}));
}

}  // namespace
}  // namespace voma::tests
