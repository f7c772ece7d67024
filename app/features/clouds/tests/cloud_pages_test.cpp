// The saved-cloud pages in the real frame against the loopback sync server: the
// add form's checks and the probe's three outcomes, scanning a ticket, the
// question before books in use follow a new pin, sharing as a QR picture that
// stays private, and the list page's removal.
#include <QFile>
#include <QImage>
#include <sys/stat.h>

#include "domain/pairing/device_code.h"
#include "domain/platform/private_temp.h"
#include "domain/sync/cloud_reach.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "features/book/tests/book_page_fixture.h"
#include "features/clouds/cloud_connect.h"
#include "features/clouds/cloud_share.h"
#include "widgets/qr_codec.h"

namespace voma::tests {
namespace {

// Time that passes only when the probe waits, so a refused probe gives up at once.
struct InstantReachClock : ReachClock {
  std::chrono::milliseconds time{0};
  std::chrono::milliseconds now() override { return time; }
  // Finishes without waiting, having moved the time on by the requested step. A deadline measured
  // with now() is therefore reached after the same steps as with a real clock.
  QCoro::Task<void> wait(std::chrono::milliseconds step) override {
    time += step;
    co_return;
  }
};

// Opens each page in the app's frame against a loopback server that belongs to the test. The
// helpers work through the visible controls where they can, and reach for the page's CloudConnect
// only to give it the instant clock or to see whether it is busy.
class CloudPagesTest : public BookPageFixture {
 protected:
  // `properties` is the text of a JavaScript object, pasted into the call that opens the page.
  void openCloudPage(const QString& file, const QString& properties = QStringLiteral("{}")) {
    ASSERT_NO_FATAL_FAILURE(show());
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/clouds/%1'), %2)")
            .arg(file, properties));
    settle(800);  // the panel has slid in: its controls stay where they are
  }
  // Finding the object also gives it the instant clock, so some tests call this for that effect
  // alone. Each newly opened page has its own CloudConnect and needs the call again.
  CloudConnect* connectOf(const char* name) {
    auto* found = view.rootObject()->findChild<CloudConnect*>(QString::fromLatin1(name));
    if (found) found->setReachClock(&clock);
    return found;
  }
  // Sets all four fields each time, so nothing typed in an earlier attempt is left over; without a
  // token argument the token field is emptied.
  void fill(const QString& name, const QString& address, const QString& pin, const QString& token = {}) {
    find("cloudNameField")->setProperty("text", name);
    find("cloudAddressField")->setProperty("text", address);
    find("cloudPinField")->setProperty("text", pin);
    find("cloudTokenField")->setProperty("text", token);
  }
  // Types the form in and confirms; the error shown afterwards, if any.
  QString submit(const QString& name, const QString& address, const QString& pin, const QString& token = {}) {
    fill(name, address, pin, token);
    click(find("addCloudConfirm"));
    CloudConnect* connect = connectOf("addCloudConnect");
    settleUntil([&] { return !connect || !connect->busy(); }, 10000);
    settle(100);
    // Only a visible error counts. An empty result therefore means that no error was showing,
    // which is how the tests recognise a successful submit.
    QQuickItem* error = findVisibleIn(view.contentItem(), "addCloudError");
    return error ? error->property("text").toString() : QString();
  }
  // Puts a book straight into the state that uses the given address and pin. Its fixed id
  // "b-cloud" lets the tests find it and take it out again.
  void addCloudBookAt(const std::string& url, const std::string& pin) {
    Book book;
    book.id = "b-cloud";
    book.name = "Shared";
    book.mode = BookMode::private_;
    book.serverUrl = url;
    book.tlsPin = pin;
    s().books.push_back(book);
  }
  QString connectingText() {
    const std::vector<QString> texts = textsOf("cloudConnectingText");
    return texts.empty() ? QString() : texts.front();
  }
  void closePage(const char* name) {
    QQuickItem* page = find(QString::fromLatin1(name));
    ASSERT_TRUE(page);
    // Evaluated in the page's own QML context, where PageNav and the id `page` can be resolved.
    QQmlExpression close(qmlContext(page), page, QStringLiteral("PageNav.closePage(page)"));
    close.evaluate();
    settle(300);
  }
  // A ticket for the running loopback server, with only the cloud id left open, so that a test can
  // make it agree or disagree with what the server reports.
  std::string ticketOf(const std::string& cloudId) {
    return CloudTicket{"Office", server.address(), server.pin(), "create-token", cloudId}.payload();
  }

  test::LoopbackSyncServer server;
  InstantReachClock clock;
  const QString required = QStringLiteral("Address and certificate pin are required. The address must use https.");
};

// Each bad form breaks one field and keeps the others good, so the error can only come from that
// field. All of them get the same text, even a blank name. The good form at the end uses the same
// page.
TEST_F(CloudPagesTest, TheAddFormChecksItsFieldsBeforeAskingTheServer) {
  const QString address = QString::fromStdString(server.address());
  const QString pin = QString::fromStdString(server.pin());
  struct Case {
    const char* why;
    QString name, address, pin;
    QString error;
  };
  const Case cases[] = {
      {"no name", "  ", address, pin, required},
      {"plain http", "Home", QString(address).replace("https:", "http:"), pin, required},
      {"a blank inside the address", "Home", QString(address).replace("127.0.0.1", "127.0. 0.1"), pin, required},
      {"no pin", "Home", address, " \n ", required},
  };
  ASSERT_NO_FATAL_FAILURE(openCloudPage("AddCloudPage.qml"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(submit(c.name, c.address, c.pin), c.error);
  }
  EXPECT_TRUE(s().savedClouds.empty());
  // Checked before the good form is sent, as that one does reach the server.
  EXPECT_EQ(server.requests(), 0) << "nothing was sent for a form that fails its checks";

  // Trailing slashes go; a pin pasted with line breaks is saved as one line.
  EXPECT_EQ(submit("Home", address + "///", "\r\n" + pin + "\n\n", " tok "), QString());
  ASSERT_EQ(s().savedClouds.size(), 1u);
  // A copy, so the checks below do not depend on the list staying as it is.
  const SavedCloud saved = s().savedClouds.front();
  EXPECT_EQ(saved.url, server.address());
  EXPECT_EQ(saved.pin, server.pin());
  // The blanks around " tok " are gone.
  EXPECT_EQ(saved.token, "tok");
  // The form has no field for this id; it comes from the server.
  EXPECT_EQ(saved.cloudId, "loopback-cloud-0001");
  EXPECT_FALSE(find("addCloudPage", 500)) << "the page closed with the saved cloud";
}

TEST_F(CloudPagesTest, TheProbeTellsAWrongPinFromAServerThatIsNotThere) {
  const QString address = QString::fromStdString(server.address());
  ASSERT_NO_FATAL_FAILURE(openCloudPage("AddCloudPage.qml"));
  // As long as the pins used elsewhere in these tests, but not the server's, so the server is
  // reached and the pin alone is wrong.
  const QString otherPin = QString(64, QChar('a'));
  // This first attempt also leaves the instant clock in the page's CloudConnect. The page stays
  // open after the error, so the next attempt, at a dead port, starts with that clock in place.
  EXPECT_EQ(submit("Home", address, otherPin), QStringLiteral("Certificate pin does not match"));
  // A port nobody listens on, probed with time that passes at once.
  EXPECT_EQ(submit("Home", QStringLiteral("https://127.0.0.1:1"), otherPin), QStringLiteral("Could not connect"));
  EXPECT_TRUE(s().savedClouds.empty());
  // Two failed attempts must leave the form usable: the right pin is accepted on the same page.
  EXPECT_EQ(submit("Home", address, QString::fromStdString(server.pin())), QString());
  EXPECT_EQ(s().savedClouds.size(), 1u);
}

// The form repeats the name and address of a cloud that is already saved and changes only its pin.
// If a book uses the cloud, the change waits for an answer; if not, it is made at once.
TEST_F(CloudPagesTest, ANewPinForACloudThatBooksUseIsAskedFirst) {
  const std::string oldPin(64, 'b');
  struct Case {
    const char* why;
    bool inUse;
  };
  for (const Case c : {Case{"used by a book", true}, Case{"used by nothing", false}}) {
    SCOPED_TRACE(c.why);
    // Each round starts again with the old pin, because the round before has replaced it.
    s().savedClouds = {SavedCloud{"cloud-1", "Office", server.address(), oldPin, "", ""}};
    // Takes out the book of the first round, which would otherwise make the cloud count as used in
    // the second.
    std::erase_if(s().books, [](const Book& b) { return b.id == "b-cloud"; });
    if (c.inUse) addCloudBookAt(server.address(), oldPin);
    ASSERT_NO_FATAL_FAILURE(openCloudPage("AddCloudPage.qml"));
    fill("Office", QString::fromStdString(server.address()), QString::fromStdString(server.pin()));
    click(find("addCloudConfirm"));
    // In the second round this waits the full time for a question that must not come.
    EXPECT_EQ(popupOpen("cloudPinQuestion", 5000), c.inUse);
    if (c.inUse) {
      EXPECT_EQ(s().savedClouds.front().pin, oldPin) << "nothing changes before the answer";
      click(answerButton("cloudPinQuestion", "confirmButton"));
    }
    settleUntil([&] { return s().savedClouds.front().pin == server.pin(); }, 5000);
    EXPECT_EQ(s().savedClouds.front().pin, server.pin());
    // After the answer the book has moved to the new pin together with the cloud.
    if (c.inUse) EXPECT_EQ(s().bookById("b-cloud")->tlsPin, server.pin());
  }
}

// The same start as above with the opposite answer: cloud and book both keep the old pin, since
// changing one alone would separate them.
TEST_F(CloudPagesTest, DecliningThePinQuestionKeepsTheCloudAndItsBooks) {
  const std::string oldPin(64, 'b');
  s().savedClouds = {SavedCloud{"cloud-1", "Office", server.address(), oldPin, "", ""}};
  addCloudBookAt(server.address(), oldPin);
  ASSERT_NO_FATAL_FAILURE(openCloudPage("AddCloudPage.qml"));
  fill("Office", QString::fromStdString(server.address()), QString::fromStdString(server.pin()));
  click(find("addCloudConfirm"));
  ASSERT_TRUE(popupOpen("cloudPinQuestion", 5000));
  click(answerButton("cloudPinQuestion", "cancelButton"));
  settle(200);
  EXPECT_EQ(s().savedClouds.front().pin, oldPin);
  EXPECT_EQ(s().bookById("b-cloud")->tlsPin, oldPin);
  EXPECT_TRUE(find("addCloudConfirm")->isEnabled()) << "the form can be used again";
}

TEST_F(CloudPagesTest, AScannedTicketIsSavedUnderTheIdentityTheServerGivesOrElseItsOwn) {
  struct Case {
    const char* why;
    std::optional<std::pair<int, std::string>> serverReply;
    std::string ticketId;
    // What the saved cloud must carry as its cloudId. Without a value the ticket has to be refused
    // and nothing saved.
    std::optional<std::string> savedId;  // none: refused
  };
  const Case cases[] = {
      {"the server's id differs", std::nullopt, "cloud-of-someone-else", std::nullopt},
      {"the server has no id", std::pair{404, std::string("{}")}, "ticket-cloud-0001", "ticket-cloud-0001"},
      {"the ids agree", std::nullopt, "loopback-cloud-0001", "loopback-cloud-0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    s().savedClouds.clear();
    // With a 404 the server names no identity, so the one in the ticket is the only one there is
    // and gets saved.
    if (c.serverReply) server.setCloudReply(c.serverReply->first, c.serverReply->second);
    ASSERT_NO_FATAL_FAILURE(openCloudPage("CloudScanPage.qml"));
    // Called only to install the instant clock before the ticket is read.
    connectOf("cloudScanConnect");
    QQuickItem* page = find("cloudScanPage");
    ASSERT_TRUE(page);
    // Hands the text to the page as a scanned code would, so no camera is needed.
    QMetaObject::invokeMethod(page, "detect", Q_ARG(QVariant, QString::fromStdString(ticketOf(c.ticketId))));
    ASSERT_TRUE(popupOpen("cloudConnecting"));
    if (!c.savedId) {
      // The popup opens with "Connecting"; any other text means that the probe has ended.
      settleUntil([&] { return connectingText() != "Connecting"; }, 10000);
      EXPECT_EQ(connectingText(), QStringLiteral("This is not a private-cloud QR code"));
      EXPECT_TRUE(s().savedClouds.empty());
      click(find("cloudConnectingCancel"));
      EXPECT_FALSE(find("cloudScanPage", 300));
      continue;
    }
    ASSERT_TRUE(settleUntil([&] { return connectingText() == "Connected"; }, 10000));
    ASSERT_EQ(s().savedClouds.size(), 1u);
    EXPECT_EQ(s().savedClouds.front().cloudId, *c.savedId);
    EXPECT_EQ(s().savedClouds.front().token, "create-token");
    // Checked on both sides of the pause: the page must still be there after 400 and be gone after
    // another 600.
    settle(400);
    EXPECT_TRUE(find("cloudScanPage", 0)) << "\"Connected\" stays a moment";
    settle(600);
    EXPECT_FALSE(find("cloudScanPage", 0)) << "then the page closes";
  }
}

TEST_F(CloudPagesTest, AReadTextThatIsNoTicketOffersToScanAgain) {
  ASSERT_NO_FATAL_FAILURE(openCloudPage("CloudScanPage.qml"));
  QQuickItem* page = find("cloudScanPage");
  // A well-formed payload of another kind, so the page has to tell a device card from a cloud
  // ticket and not just readable text from noise.
  const DeviceCard card{"dev-1", "human", std::string(44, 'A'), std::string(44, 'B')};
  QMetaObject::invokeMethod(page, "detect", Q_ARG(QVariant, QString::fromStdString(card.payload())));
  ASSERT_TRUE(popupOpen("cloudScanMessage"));
  // The page stays busy while the message is open, and answering with Retry sets it free to scan
  // again.
  EXPECT_TRUE(page->property("busy").toBool());
  click(answerButton("cloudScanMessage", "confirmButton"));
  EXPECT_FALSE(page->property("busy").toBool()) << "Retry scans again";
  EXPECT_TRUE(s().savedClouds.empty());
}

// Three pictures take the same way in: one with no code, one with a device card and one with a
// ticket. The first two end in the same message and save nothing.
TEST_F(CloudPagesTest, AChosenPhotoIsReadForItsTicket) {
  QTemporaryDir dir;
  // The blank in the file name checks that the picker's URL is turned back into a real path, since
  // a URL writes a blank as %20.
  const QString withTicket = dir.filePath(QStringLiteral("ticket photo.png"));
  const QString withCard = dir.filePath(QStringLiteral("card.png"));
  const QString blank = dir.filePath(QStringLiteral("blank.png"));
  const DeviceCard card{"dev-1", "human", std::string(44, 'A'), std::string(44, 'B')};
  ASSERT_TRUE(drawQr(QString::fromStdString(ticketOf("loopback-cloud-0001")), 640).save(withTicket));
  ASSERT_TRUE(drawQr(QString::fromStdString(card.payload()), 640).save(withCard));
  QImage white(400, 400, QImage::Format_RGB32);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(blank));
  struct Case {
    const char* why;
    QString path;
    bool saved;
  };
  const Case cases[] = {
      {"a picture without a code", blank, false},
      {"a code that is no cloud ticket", withCard, false},
      {"the ticket's code, in a folder name with a space", withTicket, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    s().savedClouds.clear();
    ASSERT_NO_FATAL_FAILURE(openCloudPage("CloudScanPage.qml"));
    connectOf("cloudScanConnect");
    QObject* picker = view.rootObject()->findChild<QObject*>(QStringLiteral("cloudScanPicker"));
    ASSERT_TRUE(picker);
    // The file dialog itself is never shown. Setting its file and firing its accepted signal is
    // what choosing a picture would do.
    picker->setProperty("selectedFile", QUrl::fromLocalFile(c.path));
    QMetaObject::invokeMethod(picker, "accepted");
    if (!c.saved) {
      ASSERT_TRUE(popupOpen("cloudScanMessage", 5000));
      EXPECT_TRUE(s().savedClouds.empty());
      click(answerButton("cloudScanMessage", "cancelButton"));
      settle(300);
      continue;
    }
    ASSERT_TRUE(settleUntil([&] { return connectingText() == "Connected"; }, 10000));
    ASSERT_EQ(s().savedClouds.size(), 1u);
    EXPECT_EQ(s().savedClouds.front().url, server.address());
    // Long enough for the "Connected" pause to pass and the page to close before the test ends.
    settle(1000);
  }
}

// Follows the picture from the click on Send to its removal: where it is written, who can read it,
// what it says when decoded, and that it goes when the page is deleted.
TEST_F(CloudPagesTest, TheSharedQrPictureHoldsTheTicketAndLivesOnlyWhileThePageIsOpen) {
  QTemporaryDir base;
  const SavedCloud cloud{"cloud-1", "Office", server.address(), server.pin(), "create-token", "loopback-cloud-0001"};
  s().savedClouds = {cloud};
  ASSERT_NO_FATAL_FAILURE(openCloudPage(
      "CloudSharePage.qml", QStringLiteral("{ cloud: { id: 'cloud-1', name: 'Office', url: '%1', pin: '%2', "
                                           "token: 'create-token', cloudId: 'loopback-cloud-0001' } }")
                                .arg(QString::fromStdString(server.address()), QString::fromStdString(server.pin()))));
  auto* share = view.rootObject()->findChild<CloudShare*>(QStringLiteral("cloudShare"));
  ASSERT_TRUE(share);
  // Moves the temporary files under the test's own directory, which is removed at the end of the
  // test. It has to be set before Send writes the picture.
  share->setTempBase(base.path().toStdString());
  QString sent;
  // Replaces the real sending with a note of the path, so the file can be examined while the page
  // is still open.
  share->setSender([&](const QString& path) { sent = path; });
  const std::string ticket = CloudTicket{cloud.name, cloud.url, cloud.pin, cloud.token, cloud.cloudId}.payload();
  EXPECT_EQ(share->ticketText().toStdString(), ticket);
  EXPECT_EQ(textsOf("cloudShareExplanation").front().contains("create token"), true);

  click(find("cloudShareSend"));
  ASSERT_FALSE(sent.isEmpty());
  const std::filesystem::path path = sent.toStdString();
  EXPECT_EQ(path.parent_path(), privateTempDirPath(base.path().toStdString()));
  EXPECT_TRUE(path.filename().string().starts_with("voma-cloud-"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask keeps only the permission bits; 0600 lets the owner read and write and gives nobody
  // else access, which matters because the picture contains the create token.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const QImage picture(sent);
  EXPECT_EQ(picture.size(), QSize(640, 640));
  // Reads the code back from the saved file, so the picture is proved to carry the whole ticket
  // and not just to have the right size.
  EXPECT_EQ(decodeQr(picture).value_or(QString()).toStdString(), ticket);

  click(find("cloudShareCopy"));
  EXPECT_EQ(textsOf("shortMessageText").back(), QStringLiteral("Copied"));

  ASSERT_NO_FATAL_FAILURE(closePage("cloudSharePage"));
  // The page has left the screen, but its objects may still be waiting for their deferred
  // deletion, and the file goes only with them.
  ASSERT_FALSE(find("cloudSharePage", 0));
  // A closed panel is deleted later, which a bare event loop here never gets to.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the picture goes with the page";
}

TEST_F(CloudPagesTest, APictureLeftBehindIsSweptAtStart) {
  QTemporaryDir base;
  const std::filesystem::path dir = privateTempDir(base.path().toStdString());
  const std::filesystem::path left = dir / "voma-cloud-123.png";
  const std::filesystem::path other = dir / "voma-view-abc.pdf";
  // Opening for writing creates the empty file, and the temporary QFile closes it again at the end
  // of the statement.
  for (const auto& path : {left, other}) QFile(QString::fromStdString(path.string())).open(QIODevice::WriteOnly);
  // Both files lie in the same private directory. Only the cloud picture may go; the other belongs
  // to a different use and must survive.
  sweepCloudPictures(base.path().toStdString());
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(other));
}

// Covers the three ways a removal can go: refused at once for a cloud in use, cancelled at the
// question, and confirmed. Then the used cloud loses its book and can be removed too.
TEST_F(CloudPagesTest, ACloudInUseStaysAndAnotherGoesAfterTheQuestion) {
  // The first cloud has neither name nor token, so its row falls back to the title "Private cloud"
  // and carries the mark that it cannot create ledgers.
  s().savedClouds = {SavedCloud{"cloud-1", "", "https://used.example", "pin-a", "", ""},
                     SavedCloud{"cloud-2", "Spare", "https://spare.example:8443", "pin-b", "tok", ""}};
  addCloudBookAt("https://used.example", "pin-a");
  ASSERT_NO_FATAL_FAILURE(openCloudPage("SavedCloudsPage.qml"));
  QQuickItem* used = find("savedCloudRow_cloud-1");
  QQuickItem* spare = find("savedCloudRow_cloud-2");
  ASSERT_TRUE(used && spare);
  EXPECT_EQ(textsOf("savedCloudTitle"), (std::vector<QString>{"Private cloud", "Spare"}));
  EXPECT_TRUE(findVisibleIn(used, "savedCloudNoCreate")) << "no token: cannot create ledgers";
  EXPECT_FALSE(findVisibleIn(spare, "savedCloudNoCreate"));

  // For a cloud in use the refusal comes straight away, without the question in between.
  click(findVisibleIn(used, "savedCloudRemove"));
  EXPECT_FALSE(isPopupOpen(view, "savedCloudRemoveQuestion"));
  EXPECT_EQ(textsOf("shortMessageText").back(), QStringLiteral("This cloud is in use and cannot be removed."));

  click(findVisibleIn(spare, "savedCloudRemove"));
  ASSERT_TRUE(popupOpen("savedCloudRemoveQuestion"));
  click(answerButton("savedCloudRemoveQuestion", "cancelButton"));
  EXPECT_EQ(s().savedClouds.size(), 2u);
  click(findVisibleIn(spare, "savedCloudRemove"));
  click(answerButton("savedCloudRemoveQuestion", "confirmButton"));
  // The removal runs as a coroutine, so the list may shrink only some time after the click.
  ASSERT_TRUE(settleUntil([&] { return s().savedClouds.size() == 1; }));
  EXPECT_EQ(s().savedClouds.front().id, "cloud-1");

  std::erase_if(s().books, [](const Book& b) { return b.id == "b-cloud"; });
  // The book was erased directly from the state, so this call is what makes the list build its
  // rows again with inUse now false.
  s().notifyListeners();
  // The row is looked up again instead of reusing `used`, because new rows can bring new items
  // with them.
  click(findVisibleIn(find("savedCloudRow_cloud-1"), "savedCloudRemove"));
  click(answerButton("savedCloudRemoveQuestion", "confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return s().savedClouds.empty(); }));
  EXPECT_TRUE(find("savedCloudsEmpty"));
}

}  // namespace
}  // namespace voma::tests
