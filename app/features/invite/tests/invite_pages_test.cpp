// The invite pages in the real frame, on two application states and the loopback
// sync server: A's window adds the cloud, invites B's device card typed in, and
// B finds the invitation; the scan page's refusals and its one-read-at-a-time
// rule; the confirm page's refusals; the add-device page opened with a member.
#include "features/invite/tests/two_state_pages.h"
#include "state/catalog/book_catalog.h"
#include "state/members/member_invites.h"
#include "state/transfer/book_transfers.h"
#include "widgets/qr_scanner.h"
#include "state/members/book_join.h"

#include <QImage>
#include <QTemporaryDir>

namespace voma::tests {
namespace {

// Drives the pages against two device states and reads the results from the pages, the members and
// the server. cloudBookWithRole has to run before a test uses cloudBook or staffId, which are
// empty until then.
class InvitePagesTest : public TwoStatePages {
 protected:
  // A's cloud book "Home" on the server, open, with the role "Staff".
  void cloudBookWithRole() {
    cloudBook = two.cloudBookOnA();
    PermissionGroup shape;
    shape.accountIds = {a().accountsOf(cloudBook).front().id};
    shape.viewTxs = TxScope::all;
    staffId = a().members().addPermGroup(shape, "Staff")->id;
  }
  // Opens a page under invite/ with its properties written as a JavaScript object literal. A
  // failed assertion in here returns from this helper alone, which is why the tests wrap the call
  // in ASSERT_NO_FATAL_FAILURE.
  void openInvitePage(const QString& file, const QString& properties = QStringLiteral("{}")) {
    // No created-book notice over the pages.
    a().catalog().takeBookFeedback();
    // The window may be up already, as in the first test, which shows it to add the cloud.
    if (!view.rootObject()) {
      ASSERT_NO_FATAL_FAILURE(show());
    }
    openPage(QStringLiteral("invite/") + file, properties);
  }
  QQuickItem* roleRow(const std::string& groupId) { return find("roleRow_" + QString::fromStdString(groupId)); }
  QObject* inviteModel() { return view.rootObject()->findChild<QObject*>(QStringLiteral("inviteMemberConfirm")); }
  // Reads the tick from the model's rows, not from the drawn row. False also covers a missing
  // model and a role that is not listed.
  bool staffPicked() {
    QObject* invite = inviteModel();
    for (const QVariant& row : invite ? invite->property("roles").toList() : QVariantList()) {
      if (row.toMap().value("id").toString().toStdString() == staffId) return row.toMap().value("picked").toBool();
    }
    return false;
  }
  // Asks the server as the given device and returns the book ids of its pending invitations, in
  // the order received.
  std::vector<std::string> offeredTo(TestDevice& device) {
    std::vector<std::string> ids;
    for (const ClaimedBook& claim : resultOf(device.state().bookJoin().pendingInvites(two.server.address(), two.server.pin()))) {
      ids.push_back(claim.bookId);
    }
    return ids;
  }

  std::string cloudBook;
  std::string staffId;
  const QString notCard = QStringLiteral(
      "Scan the device QR code or paste the complete public key text. The short device code alone cannot be used.");
};

// Goes the whole way: a local book is made, a cloud is added through its form, the book is
// published there, B's card is typed in, and B's own query finds the invitation.
TEST_F(InvitePagesTest, AAddsTheCloudPublishesABookAndInvitesBWhoFindsTheInvitation) {
  NewBookOptions options;
  options.name = "Club";
  options.baseCurrency = "CNY";
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  options.accounts = {cash};
  runToEnd(a().catalog().addBook(options));
  a().catalog().takeBookFeedback();  // no created-book notice over the pages
  ASSERT_NO_FATAL_FAILURE(show());

  run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/clouds/AddCloudPage.qml'), {})"));
  settle(800);
  find("cloudNameField")->setProperty("text", "Office");
  find("cloudAddressField")->setProperty("text", QString::fromStdString(two.server.address()));
  find("cloudPinField")->setProperty("text", QString::fromStdString(two.server.pin()));
  find("cloudTokenField")->setProperty("text", "create-token");
  click(find("addCloudConfirm"));
  // The form finishes its work later than the click, so the saved cloud is waited for before
  // front() is read.
  ASSERT_TRUE(settleUntil([&] { return !a().savedClouds.empty(); }, 10000));
  const SavedCloud cloud = a().savedClouds.front();
  // None of the four fields typed above holds this id, so it came from outside the form.
  EXPECT_EQ(cloud.cloudId, "loopback-cloud-0001");

  const PublishResult published =
      resultOf(a().transfers().publishLocalBook(a().currentBookId, {}, cloud.token, cloud.url, cloud.pin));
  ASSERT_EQ(published.error, std::nullopt);
  // The published book is addressed by the id that the upload returned, so the accounts, the role
  // and the invitation below all use it.
  const std::string sharedId = published.bookId;
  ASSERT_EQ(two.a.round(sharedId).status, std::nullopt);
  PermissionGroup shape;
  shape.accountIds = {a().accountsOf(sharedId).front().id};
  shape.viewTxs = TxScope::all;
  const std::string groupId = a().members().addPermGroup(shape, "Staff")->id;
  // B must have nothing on offer yet, so the invitation found at the end comes from the steps in
  // between.
  EXPECT_TRUE(offeredTo(two.b).empty());
  // The notice of the finished upload is closed, as the user would, before the invitation starts.
  a().transferProgress().dismissUploadDone();
  a().notifyListeners();
  settleUntil([&] { return notices().empty(); }, 8000);

  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberScanPage.qml"));
  ASSERT_NO_FATAL_FAILURE(enterManually(QStringLiteral("invite"), two.b.syncIdentity().card().payload()));
  ASSERT_TRUE(find("inviteMemberConfirmPage"));
  type(find("inviteAliasField"), QStringLiteral("Bob"));
  click(roleRow(groupId));
  click(find("inviteConfirm"));
  ASSERT_TRUE(settleUntil(
      [&] { return pagesNamed("inviteMemberScanPage") == 0 && pagesNamed("inviteMemberConfirmPage") == 0; }, 10000))
      << "confirming closes both pages";
  // Looked up with the id of B's sync identity, which ties the new member to that very device and
  // not just to the alias.
  const std::optional<Person> bob = a().members().person(two.b.syncIdentity().id);
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->alias, "Bob");
  EXPECT_EQ(bob->permGroupIds, std::vector<std::string>{groupId});

  EXPECT_EQ(offeredTo(two.b), std::vector<std::string>{sharedId});
}

// A short code names a device but does not parse as a card, so the page has to say so and open
// nothing. busy and held must both be false, which leaves the page ready for the next read.
TEST_F(InvitePagesTest, AShortCodeIsNoCardAndTheCameraKeepsScanning) {
  cloudBookWithRole();
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberScanPage.qml"));
  ASSERT_NO_FATAL_FAILURE(enterManually(QStringLiteral("invite"), deviceShortCode(two.b.syncIdentity().id)));
  EXPECT_EQ(lastMessage(), notCard);
  QQuickItem* page = find("inviteMemberScanPage");
  EXPECT_FALSE(page->property("busy").toBool());
  auto* scanner = view.rootObject()->findChild<VomaScannerController*>(QStringLiteral("inviteScanner"));
  ASSERT_TRUE(scanner);
  EXPECT_FALSE(scanner->held());
  EXPECT_EQ(pagesNamed("inviteMemberConfirmPage"), 0);
  EXPECT_TRUE(find("inviteCloudSetup")) << "a cloud book offers its cloud";
}

// "Choose from photos": leaving the picker, or a picture without a card, brings
// the camera back with the page ready for another try.
TEST_F(InvitePagesTest, APhotoWithoutACardOrNoPhotoPutsTheCameraBack) {
  cloudBookWithRole();
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberScanPage.qml"));
  QQuickItem* page = find("inviteMemberScanPage");
  auto* scanner = view.rootObject()->findChild<VomaScannerController*>(QStringLiteral("inviteScanner"));
  ASSERT_TRUE(scanner);
  QObject* picker = nullptr;
  // Matches on a part of the class name, so the test needs neither the dialog's header nor an
  // object name for it.
  for (QObject* each : page->findChildren<QObject*>())
    if (QByteArray(each->metaObject()->className()).contains("FileDialog")) picker = each;
  ASSERT_TRUE(picker);

  click(find("inviteScanAlbum"));
  EXPECT_TRUE(page->property("busy").toBool());
  EXPECT_TRUE(scanner->held()) << "the camera rests while the picker is open";
  // Stands for the user leaving the dialog, so no native window has to be driven.
  QMetaObject::invokeMethod(picker, "reject");
  settle(100);
  EXPECT_FALSE(page->property("busy").toBool());
  EXPECT_FALSE(scanner->held());

  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.png"));
  // A plain white picture is a valid image with no code in it, so this takes the path of a picture
  // without a card and not that of a file that cannot be loaded.
  QImage blank(64, 64, QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_TRUE(blank.save(plain));
  click(find("inviteScanAlbum"));
  // What the picker hands over when a picture is chosen in it.
  QMetaObject::invokeMethod(page, "pictureChosen", Q_ARG(QVariant, plain));
  // The message is waited for first, since the flags below have their final values only once the
  // read has ended.
  EXPECT_TRUE(settleUntil([&] { return lastMessage() == notCard; }, 5000)) << lastMessage().toStdString();
  EXPECT_FALSE(page->property("busy").toBool());
  EXPECT_FALSE(scanner->held());
  EXPECT_EQ(pagesNamed("inviteMemberConfirmPage"), 0);
}

// Two reads in a row must open a single confirm page. The scanner has to be held while that page
// is open and released on the way back.
TEST_F(InvitePagesTest, ASecondReadWhileTheConfirmPageOpensIsIgnoredAndBackResumesScanning) {
  cloudBookWithRole();
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberScanPage.qml"));
  QQuickItem* page = find("inviteMemberScanPage");
  const QString card = QString::fromStdString(two.b.syncIdentity().card().payload());
  // Both calls come with no event processing between them, like a camera that reads the same code
  // in two frames.
  QMetaObject::invokeMethod(page, "detect", Q_ARG(QVariant, card));
  QMetaObject::invokeMethod(page, "detect", Q_ARG(QVariant, card));
  settle(400);
  EXPECT_EQ(pagesNamed("inviteMemberConfirmPage"), 1);
  auto* scanner = view.rootObject()->findChild<VomaScannerController*>(QStringLiteral("inviteScanner"));
  EXPECT_TRUE(scanner->held());

  QQuickItem* confirmPage = find("inviteMemberConfirmPage");
  ASSERT_TRUE(confirmPage);
  // Evaluated in the page's own context, since the expression relies on the names PageNav and
  // page.
  QQmlExpression back(qmlContext(confirmPage), confirmPage, QStringLiteral("PageNav.closePage(page)"));
  back.evaluate();
  settle(400);
  EXPECT_EQ(pagesNamed("inviteMemberConfirmPage"), 0);
  EXPECT_FALSE(page->property("busy").toBool());
  EXPECT_FALSE(scanner->held()) << "leaving without confirming resumes scanning";
}

// Covers two refusals that confirm reaches without a request. Both cases share one open page, so
// the alias and the pick are set anew for each, and the server must hold no invitation at the end.
TEST_F(InvitePagesTest, TheConfirmPageRefusesBeforeSendingAnything) {
  cloudBookWithRole();
  const QString cardB = QString::fromStdString(two.b.syncIdentity().card().payload());
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberConfirmPage.qml", QStringLiteral("{ cardText: `%1` }").arg(cardB)));
  ASSERT_TRUE(find("inviteMemberConfirmPage"));
  // The page gets its code by parsing the card text, so this also shows that the card came through
  // the properties whole.
  EXPECT_EQ(textsOf("inviteShortCode").front().toStdString(), deviceShortCode(two.b.syncIdentity().id));
  struct Case {
    const char* why;
    QString alias;
    bool pickRole;
    QString text;
  };
  // Each case breaks one rule only: the blank alias comes with the role ticked, and the missing
  // role with a usable alias. confirm tests the alias first, so a blank alias in the second case
  // would hide the role message.
  const Case cases[] = {
      {"blank alias", "   ", true, "Enter an alias first"},
      {"no role", "Bob", false, "Select at least one role before inviting a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    find("inviteAliasField")->setProperty("text", c.alias);
    // The picks are set on the page's model: ticking by a click is the next test's.
    if (staffPicked() != c.pickRole) {
      QMetaObject::invokeMethod(inviteModel(), "toggle", Q_ARG(QString, QString::fromStdString(staffId)));
    }
    ASSERT_EQ(staffPicked(), c.pickRole);
    click(find("inviteConfirm"));
    // Waits for the exact text, because in the second round the first refusal may still be the
    // last message.
    EXPECT_TRUE(settleUntil([&] { return lastMessage() == c.text; }, 3000)) << lastMessage().toStdString();
  }
  EXPECT_TRUE(two.server.invites(cloudBook).empty());
  EXPECT_TRUE(find("inviteMemberConfirmPage")) << "the page stays with what was typed";
}

// Where the role is chosen, each row says what the role may do: a preset's note
// in the interface language, a note the user wrote as written.
TEST_F(InvitePagesTest, TheRolesToChooseFromShowTheirNotes) {
  cloudBookWithRole();
  // The preset role's id is built from the book id: for a book b1 it would be pg-b1-accountant.
  const std::string accountant = "pg-" + cloudBook + "-accountant";
  PermissionGroupChanges noted;
  noted.note = "Counts the till";
  const std::optional<PermissionGroup> staff = a().members().groupById(staffId);
  ASSERT_TRUE(staff);
  // Gives the user's role a note, so the page shows a written note beside the preset's own.
  ASSERT_TRUE(a().members().updatePermGroup(staff->copyWith(noted)));
  const QString cardB = QString::fromStdString(two.b.syncIdentity().card().payload());
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberConfirmPage.qml", QStringLiteral("{ cardText: `%1` }").arg(cardB)));
  ASSERT_TRUE(roleRow(accountant));
  EXPECT_EQ(roleRow(accountant)->property("subtitle").toString(),
            QStringLiteral("Only sees all accounts, balances and entries."));
  EXPECT_EQ(roleRow(staffId)->property("subtitle").toString(), QStringLiteral("Counts the till"));
}

// Deletes a ticked role while the role list lies over the confirm page. The row has to vanish and
// the pick with it; an unpruned pick would let confirm send the id of a role that is gone.
TEST_F(InvitePagesTest, ARoleDeletedThroughManageLeavesThePickedRoles) {
  cloudBookWithRole();
  const QString cardB = QString::fromStdString(two.b.syncIdentity().card().payload());
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberConfirmPage.qml", QStringLiteral("{ cardText: `%1` }").arg(cardB)));
  click(roleRow(staffId));
  ASSERT_TRUE(settleUntil([&] { return staffPicked(); }));
  click(find("roleCardManage"));
  QQuickItem* list = find("roleListPage");
  ASSERT_TRUE(list) << "Manage opens the role list";
  // The deletion goes through the state. The list page is open so that closing it leads back to
  // the confirm page, as it would for a user.
  ASSERT_TRUE(a().members().deletePermGroup(staffId));
  QQmlExpression back(qmlContext(list), list, QStringLiteral("PageNav.closePage(page)"));
  back.evaluate();
  ASSERT_TRUE(settleUntil([&] { return find("roleListPage", 0) == nullptr; }));
  EXPECT_EQ(find("roleRow_" + QString::fromStdString(staffId), 0), nullptr) << "the deleted role is gone from the page";
  // A usable alias takes confirm past its first check, so the refusal below comes from the emptied
  // picks.
  find("inviteAliasField")->setProperty("text", "Bob");
  click(find("inviteConfirm"));
  settleUntil([&] { return !lastMessage().isEmpty(); });
  EXPECT_EQ(lastMessage(), "Select at least one role before inviting a device") << "and from the picked roles";
  EXPECT_TRUE(two.server.invites(cloudBook).empty());
}

// A's own device already belongs to a member of the book. The alias and the role are both in
// order, which leaves the device check as the one reason to refuse.
TEST_F(InvitePagesTest, ThisDevicesOwnCardIsAlreadyInTheLedger) {
  cloudBookWithRole();
  const QString own = QString::fromStdString(two.a.syncIdentity().card().payload());
  ASSERT_NO_FATAL_FAILURE(openInvitePage("InviteMemberConfirmPage.qml", QStringLiteral("{ cardText: `%1` }").arg(own)));
  find("inviteAliasField")->setProperty("text", "Me again");
  click(roleRow(staffId));
  click(find("inviteConfirm"));
  settleUntil([&] { return !lastMessage().isEmpty(); });
  EXPECT_EQ(lastMessage(), QStringLiteral("This device is already in the ledger"));
  // This refusal comes before busy_ is set, so the button must still take a click.
  EXPECT_TRUE(find("inviteConfirm")->isEnabled());
  EXPECT_TRUE(two.server.invites(cloudBook).empty());
}

// Opens the page for an existing member with role ids passed in. Bob starts with Staff and the
// page is given Auditors; after confirming he must hold Auditors alone, so the given roles replace
// the member's old ones and are not added to them.
TEST_F(InvitePagesTest, TheAddDevicePageAddsADeviceToAMemberWithTheGivenRoles) {
  cloudBookWithRole();
  const auto invited =
      resultOf(a().memberInvites().inviteMember(NewMemberInvite{two.b.syncIdentity().card(), "Bob", "", {staffId}}));
  ASSERT_TRUE(std::holds_alternative<Person>(invited));
  const std::string bobId = std::get<Person>(invited).id;
  PermissionGroup shape;
  shape.viewTxs = TxScope::all;
  const std::string auditorsId = a().members().addPermGroup(shape, "Auditors")->id;

  // A freshly minted identity serves as Bob's second device; its card is enough, and no
  // application state runs behind it.
  const SyncDevice tablet = mintSyncDevice();
  ASSERT_NO_FATAL_FAILURE(openInvitePage(
      "AddMemberDevicePage.qml", QStringLiteral("{ cardText: `%1`, memberId: '%2', permGroupIds: ['%3'] }")
                                     .arg(QString::fromStdString(tablet.card().payload()), QString::fromStdString(bobId),
                                          QString::fromStdString(auditorsId))));
  ASSERT_TRUE(find("addMemberDevicePage"));
  EXPECT_EQ(textsOf("addDeviceMemberLabel").front(), QStringLiteral("Bob"));
  ASSERT_TRUE(roleRow(auditorsId) && roleRow(staffId));
  EXPECT_TRUE(roleRow(auditorsId)->property("value").toBool())
      << "the given roles, not the member's";
  EXPECT_FALSE(roleRow(staffId)->property("value").toBool());
  click(find("addDeviceConfirm"));
  ASSERT_TRUE(settleUntil([&] { return pagesNamed("addMemberDevicePage") == 0; }, 10000));
  const Person bob = *a().members().person(bobId);
  // The device Bob was invited with and the tablet make two.
  EXPECT_EQ(bob.boundDevices().size(), 2u);
  EXPECT_EQ(bob.permGroupIds, std::vector<std::string>{auditorsId});
  EXPECT_TRUE(two.server.hasDevice(cloudBook, tablet.id));
}

// Fills a member to five devices in A's state alone and tries to add a sixth. The refusal must
// rest on that local count, as the server is never told of the sixth device.
TEST_F(InvitePagesTest, AMemberAtFiveDevicesIsRefusedBeforeAnythingIsSent) {
  cloudBookWithRole();
  std::vector<Person> people = a().members().membersOf(cloudBook);
  Person full;
  full.id = "p-full";
  full.role = MemberRole::member;
  full.alias = "Busy";
  full.permGroupIds = {staffId};
  std::vector<MemberDevice> devices;
  for (int i = 0; i < 5; ++i) {
    // Each device gets an identity of its own, so the five count as five different devices and
    // none equals the sixth.
    const SyncDevice each = mintSyncDevice();
    devices.push_back(MemberDevice{each.id, each.card().payload(), 0});
  }
  full.devices = devices;
  people.push_back(full);
  const SyncDevice sixth = mintSyncDevice();
  ASSERT_NO_FATAL_FAILURE(openInvitePage("AddMemberDevicePage.qml",
                                         QStringLiteral("{ cardText: `%1`, memberId: 'p-full' }")
                                             .arg(QString::fromStdString(sixth.card().payload()))));
  // Once the book is entered: entering it settles its devices with the server, which knows none of these.
  a().members().setMembers(cloudBook, people);
  // Guards the setup: had a sync dropped the made-up devices, the member would have room for a
  // sixth and the refusal would not be tested.
  ASSERT_EQ(a().members().person("p-full")->boundDevices().size(), 5u);
  click(find("addDeviceConfirm"));
  // Leaves time for a request sent by mistake to reach the server, where the last check would find
  // it.
  settle(200);
  EXPECT_EQ(lastMessage(),
            QStringLiteral("Device limit reached. Remove an unused device to add a new one."));
  EXPECT_FALSE(two.server.hasDevice(cloudBook, sixth.id));
}

}  // namespace
}  // namespace voma::tests
