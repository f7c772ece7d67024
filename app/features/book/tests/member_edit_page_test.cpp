// The member edit page: device rows, read-only members, deleting a member with
// entries or while the server is down, removing a device, and a double Save that
// must invite the member's first device once.
#include "domain/pairing/device_code.h"
#include "features/book/tests/members_pages_fixture.h"

namespace voma::tests {
namespace {

// Each test seats the people it needs, opens the page for one of them and acts through its
// buttons, then checks the page and the stored member. A refusal leaves the page open with a line
// that message() reads. A page that closes leaves its answer in result(): "true" after a stored
// edit, "none" after a delete or a save that changed nothing. Tests that need a cloud book call
// makeCloud before seat, and cloud->enrolments counts the invitations sent.
DeviceCard cardFor(const std::string& deviceId, const std::string& kind = "human") {
  // A filler of 44 characters, the length that 32 bytes take in base64.
  const std::string key = std::string(43, 'A') + "=";
  return DeviceCard{deviceId, kind, key, key};
}

class MemberEditPageTest : public MembersPagesFixture {
 protected:
  void openMember(const std::string& id) {
    ASSERT_NO_FATAL_FAILURE(showTall());
    // The id is pasted between single quotes into a piece of script, so it must not contain a
    // quote itself.
    openPage(QStringLiteral("MemberEditPage.qml"),
             QStringLiteral("{ canGoBack: true, memberId: '%1' }").arg(QString::fromStdString(id)));
    ASSERT_TRUE(find("memberEditPage"));
  }
  // Looks once without waiting, so where the close takes time the tests poll it with settleUntil.
  bool pageOpen() { return findVisibleIn(view.contentItem(), "memberEditPage") != nullptr; }
  // The last bottom message the page showed, gone or not.
  QString message() {
    // Gives a message raised by the last click time to appear. If the page never showed one, the
    // result is empty.
    settle(100);
    QObject* shown = view.rootObject()->findChild<QObject*>(QStringLiteral("memberMessage"));
    return shown ? shown->property("text").toString() : QString();
  }
  bool hasMember(const std::string& id) { return s().members().person(id).has_value(); }
};

TEST_F(MemberEditPageTest, DeviceRowsAreNamedByCardCodeOrId) {
  makeCloud();
  Person many = member("m-many", "Many");
  const DeviceCard plugin = cardFor("d1111222233334444", "plugin");
  // One device for each way to a title: a card's payload, a plain stored code, and an id alone,
  // once for an open invitation and once for the device in use.
  many.devices = std::vector<MemberDevice>{
      {plugin.deviceId, plugin.payload(), 0},
      {"d5555666677778888", "VOMA-OLD1-CODE", 0},
      {"d9999aaaabbbbcccc", "", 1},  // an invitation long expired still waits
      {kMyDevice, "", 0},
  };
  seat({many});
  ASSERT_NO_FATAL_FAILURE(openMember("m-many"));
  EXPECT_EQ(textsOf("deviceTitle"), (std::vector<QString>{QString::fromStdString(deviceShortCode(plugin.deviceId)),
                                                          "VOMA-OLD1-CODE",
                                                          QString::fromStdString(deviceShortCode("d9999aaaabbbbcccc")),
                                                          QString::fromStdString(deviceShortCode(kMyDevice))}));
  // Two of the four rows have a subtitle: the one whose last field is not 0, and this device.
  EXPECT_EQ(textsOf("deviceSubtitle"), (std::vector<QString>{"Waiting to join", "This device"}));
  EXPECT_EQ(allVisible("removeDevice").size(), 3u) << "this device has no remove button";
}

TEST_F(MemberEditPageTest, AddDeviceScansACardForThisMemberWithItsRoles) {
  makeCloud();
  addRole("g-staff", "Staff");
  seat({member("m-one", "One", {"g-staff"})});
  ASSERT_NO_FATAL_FAILURE(openMember("m-one"));
  click(find("addDeviceRow"));
  QQuickItem* scan = nullptr;
  // The page comes up some time after the click, so its item is caught inside the wait and used
  // from there on.
  ASSERT_TRUE(settleUntil([&] { return (scan = find("inviteMemberScanPage")) != nullptr; }));
  EXPECT_EQ(scan->property("memberId").toString(), "m-one");
  EXPECT_EQ(scan->property("permGroupIds").toStringList(), QStringList{"g-staff"});
}

TEST_F(MemberEditPageTest, AddingADeviceStopsAtFive) {
  makeCloud();
  addRole("g-staff", "Staff");
  Person full = member("m-full", "Full", {"g-staff"});
  // The list is optional and has to be given a value before push_back can go through the arrow.
  full.devices = std::vector<MemberDevice>{};
  // Four devices leave room for one more; the fifth, seated below, uses it up.
  for (const char* id : {"d1000000000000001", "d1000000000000002", "d1000000000000003", "d1000000000000004"}) {
    full.devices->push_back({id, "", 0});
  }
  seat({full});
  ASSERT_NO_FATAL_FAILURE(openMember("m-full"));
  QObject* editor = view.rootObject()->findChild<QObject*>(QStringLiteral("memberEditor"));
  EXPECT_TRUE(editor->property("canAddDevice").toBool());
  full.devices->push_back({"d1000000000000005", "", 0});
  // Seated again under the open page: canAddDevice has to follow the state without a reopening.
  seat({full});
  EXPECT_FALSE(editor->property("canAddDevice").toBool());
  // Starts as true, so a call that never reached the method would fail the check below.
  bool allowed = true;
  QMetaObject::invokeMethod(editor, "addDeviceAllowed", Q_RETURN_ARG(bool, allowed));
  EXPECT_FALSE(allowed);
  EXPECT_EQ(message(), "Device limit reached. Remove an unused device to add a new one.");
}

TEST_F(MemberEditPageTest, SavingTheOwnerClosesAndChangesNothing) {
  seat({member("m-boss", "Boss", {}, MemberRole::owner)});
  const auto before = s().members().membersOf(bookId);
  ASSERT_NO_FATAL_FAILURE(openMember("m-boss"));
  EXPECT_FALSE(find("memberAliasField")->isEnabled());
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "deleteMember"));
  click(find("memberSave"));
  EXPECT_FALSE(pageOpen());
  // Saving the owner only closes the page, and so "none" comes back where a stored edit gives
  // "true".
  EXPECT_EQ(result(), "none");
  EXPECT_EQ(s().members().membersOf(bookId), before);
}

TEST_F(MemberEditPageTest, AliasesMustBeGivenAndDiffer) {
  seat({member("m-a", "Ann"), member("m-b", "Bob")});
  ASSERT_NO_FATAL_FAILURE(openMember("m-b"));
  ASSERT_NO_FATAL_FAILURE(commit(find("memberAliasField"), QStringLiteral("   ")));
  click(find("memberSave"));
  EXPECT_EQ(message(), "Enter an alias first");
  // The blanks are trimmed before the comparison, so this meets Ann. Case does count: "ann" is
  // accepted further down.
  ASSERT_NO_FATAL_FAILURE(commit(find("memberAliasField"), QStringLiteral(" Ann ")));
  click(find("memberSave"));
  EXPECT_EQ(message(), "That alias is already used by a member");
  EXPECT_TRUE(pageOpen());
  ASSERT_NO_FATAL_FAILURE(commit(find("memberAliasField"), QStringLiteral("ann")));
  click(find("memberSave"));
  EXPECT_FALSE(pageOpen());
  EXPECT_EQ(result(), "true");
  EXPECT_EQ(s().members().person("m-b")->alias, "ann");
}

TEST_F(MemberEditPageTest, AMemberWithEntriesIsToldSoWithoutAQuestion) {
  seat({member("m-used", "Used")});
  // A single entry that names the member is enough to block the delete.
  Tx recorded;
  recorded.id = "t-1";
  recorded.bookId = bookId;
  recorded.memberId = "m-used";
  s().transactions.push_back(recorded);
  ASSERT_NO_FATAL_FAILURE(openMember("m-used"));
  click(find("deleteMember"));
  // The popup must not come, so the wait for it is kept short.
  EXPECT_FALSE(popupOpen("deleteMemberQuestion", 300));
  EXPECT_EQ(message(), "This member is used by entries and cannot be deleted.");
  EXPECT_TRUE(hasMember("m-used"));
}

TEST_F(MemberEditPageTest, ACloudMemberStaysWhileTheServerIsDown) {
  makeCloud();
  Person bound = member("m-bound", "Bound");
  bound.devices = std::vector<MemberDevice>{{"d2222333344445555", "", 0}};
  seat({bound});
  ASSERT_NO_FATAL_FAILURE(openMember("m-bound"));
  click(find("deleteMember"));
  click(answerButton("deleteMemberQuestion", "confirmButton"));
  // The grant has to go out before the member is dropped here, so a failed send leaves both the
  // member and the page in place.
  EXPECT_EQ(message(), "The grant was not sent. Sync this ledger, then try again. connect");
  EXPECT_TRUE(hasMember("m-bound"));
  EXPECT_TRUE(pageOpen());
}

TEST_F(MemberEditPageTest, DeletingALocalMemberClosesThePage) {
  seat({member("m-gone", "Gone")});
  ASSERT_NO_FATAL_FAILURE(openMember("m-gone"));
  click(find("deleteMember"));
  // Cancelling first shows that nothing is deleted before the question is confirmed.
  click(answerButton("deleteMemberQuestion", "cancelButton"));
  EXPECT_TRUE(hasMember("m-gone"));
  click(find("deleteMember"));
  click(answerButton("deleteMemberQuestion", "confirmButton"));
  settleUntil([&] { return !pageOpen(); });
  settle();
  EXPECT_FALSE(hasMember("m-gone"));
  EXPECT_EQ(result(), "none");
}

TEST_F(MemberEditPageTest, RemovingADeviceKeepsTheMember) {
  Person two = member("m-two", "Two");
  // Both ids are empty and cannot tell the devices apart; taking the first away must leave the one
  // with the second code.
  two.devices = std::vector<MemberDevice>{{"", "VOMA-OLD1-CODE", 0}, {"", "VOMA-OLD2-CODE", 0}};
  seat({two});
  ASSERT_NO_FATAL_FAILURE(openMember("m-two"));
  click(allVisible("removeDevice").at(0));
  click(answerButton("removeDeviceQuestion", "confirmButton"));
  settleUntil([&] { return allVisible("removeDevice").size() == 1; });
  EXPECT_EQ(textsOf("deviceTitle"), std::vector<QString>{"VOMA-OLD2-CODE"});
  EXPECT_TRUE(hasMember("m-two"));
  EXPECT_TRUE(pageOpen());
}

TEST_F(MemberEditPageTest, ADoubleSaveInvitesTheFirstDeviceOnce) {
  makeCloud();
  addRole("g-staff", "Staff");
  Person waiting = member("m-new", "New", {"g-staff"});
  const DeviceCard card = cardFor("d4444555566667777");
  waiting.deviceCode = card.payload();
  // A card in deviceCode beside an empty device list is a member whose first device is still to be
  // invited, which the save then does.
  waiting.devices = std::vector<MemberDevice>{};
  seat({waiting});
  ASSERT_NO_FATAL_FAILURE(openMember("m-new"));
  QQuickItem* save = find("memberSave");
  click(save);
  // There is no wait between the two clicks, and the second must not start another invitation.
  click(save);
  settleUntil([&] { return !pageOpen(); }, 3000);
  // Gives a second invitation time to arrive before they are counted.
  settle();
  EXPECT_EQ(cloud->enrolments, 1);
  EXPECT_EQ(result(), "true") << message().toStdString();
  EXPECT_EQ(s().members().person("m-new")->deviceCode, card.payload());
}

TEST_F(MemberEditPageTest, ACloudSaveWithoutARoleAsksForOne) {
  makeCloud();
  addRole("g-staff", "Staff");
  // The member has no role, unlike in the double Save test. The check comes before the invitation,
  // so the count stays at 0.
  Person waiting = member("m-new", "New");
  waiting.deviceCode = cardFor("d4444555566667777").payload();
  waiting.devices = std::vector<MemberDevice>{};
  seat({waiting});
  ASSERT_NO_FATAL_FAILURE(openMember("m-new"));
  click(find("memberSave"));
  EXPECT_EQ(message(), "Select at least one role before inviting a device");
  EXPECT_EQ(cloud->enrolments, 0);
  EXPECT_TRUE(pageOpen());
}

}  // namespace
}  // namespace voma::tests
