// The ledger data page in the real frame, on the loopback sync server: who may
// stay on it, which clouds a book may go to, the owner devices and their limit,
// deleting with its countdown (and without the cloud), and the two moves with
// their questions.
#include "features/invite/tests/two_state_pages.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/transfer/book_transfers.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// Runs on two app states, `a()` being the device whose page is on screen, and one sync server that
// both tests and pages reach through `two`. Helpers that contain ASSERT macros are called inside
// ASSERT_NO_FATAL_FAILURE, because a failed ASSERT leaves only the helper and not the test that
// called it.
class BookDataPageTest : public TwoStatePages {
 protected:
  void openDataPage(const std::string& id) {
    ASSERT_NO_FATAL_FAILURE(openPage(QStringLiteral("clouds/BookDataPage.qml"),
                                     QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(id))));
  }
  QObject* question() { return openDialog(QStringLiteral("bookDataQuestion")); }
  // A's cloud book on its page, with the server answering nothing but failures from now on.
  void openOutOfReach(const std::string& cloudBook) {
    // The cloud is saved and the page opened while the server still answers. The fault comes last,
    // so what fails is the action the test takes and not the way to the page.
    saveServer(a());
    ASSERT_NO_FATAL_FAILURE(onScreen(a()));
    ASSERT_NO_FATAL_FAILURE(openDataPage(cloudBook));
    two.server.expectWireFaults();
    two.server.setFault(test::SyncFault::emptyUnavailable);
  }
  QString questionText(QObject* dialog) { return dialog ? dialog->property("text").toString() : QString(); }
  // A's local book "Club", open, with one entry.
  std::string localBookOnA() {
    NewBookOptions options;
    options.name = "Club";
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(a().catalog().addBook(options));
    a().catalog().takeBookFeedback();
    // The new book is the current one at this point, so its id can be read from there.
    return a().currentBookId;
  }
  // Club, its first upload unfinished on a saved cloud without a creation token,
  // moved there again from the data page up to the token question.
  void askForTheMissingToken(const std::string& club, QObject*& dialog) {
    // The last argument leaves the saved cloud without a token, which is what makes the page ask
    // for one later.
    saveServer(a(), "c-office", false);
    // The half-done upload is written straight into the state: the book already has the server's
    // address and pin and a cloud mode, but no server key, and cloudInitializing is still set.
    for (Book& each : a().books) {
      if (each.id != club) continue;
      each.mode = BookMode::private_;
      each.serverUrl = two.server.address();
      each.tlsPin = two.server.pin();
      each.serverKey.reset();
      each.cloudInitializing = true;
    }
    ASSERT_NO_FATAL_FAILURE(onScreen(a()));
    ASSERT_NO_FATAL_FAILURE(openDataPage(club));
    // Tapping the cloud opens the ordinary question first; the token dialog appears only after
    // that is confirmed. It is handed back through the reference parameter because ASSERT macros
    // need a function that returns void.
    click(find("bookDataCloud_c-office"));
    press(question(), "confirmButton");
    dialog = openDialog(QStringLiteral("createTokenDialog"), 10000);
  }
  // Everything that differs between devices comes from n: 4 gives "od-4", "VOMA-0004-0000" and
  // "Laptop 4". Keep n to one digit, since 10 would make the code's middle group five digits long.
  // A nonzero inviteExpiresAt makes the row read as waiting to join.
  OwnerDevice ownerDevice(const std::string& ofBook, int n, std::int64_t inviteExpiresAt = 0) {
    OwnerDevice device;
    device.id = "od-" + std::to_string(n);
    device.bookId = ofBook;
    device.deviceCode = "VOMA-000" + std::to_string(n) + "-0000";
    device.name = "Laptop " + std::to_string(n);
    device.kind = OwnerDeviceKind::desktop;
    device.inviteExpiresAt = inviteExpiresAt;
    return device;
  }
};

// Two separate reasons to close are tried one after the other: an id that is not the current
// book's, then the right id with nobody left as owner.
TEST_F(BookDataPageTest, APageThatDoesNotServeClosesItselfOnce) {
  const std::string current = localBookOnA();
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage("book-other-one"));
  EXPECT_TRUE(settleUntil([&] { return pagesNamed("bookDataPage") == 0; })) << "not the current book";

  std::vector<Person> members = a().members().membersOf(current);
  // Every member loses the owner role, so this time the id is right and only the missing ownership
  // can close the page.
  for (Person& each : members) each.role = MemberRole::member;
  a().members().setMembers(current, members);
  ASSERT_NO_FATAL_FAILURE(openDataPage(current));
  EXPECT_TRUE(settleUntil([&] { return pagesNamed("bookDataPage") == 0; })) << "not the owner";
}

TEST_F(BookDataPageTest, ALocalBookListsOnlyCloudsThatMayCreateBooks) {
  const std::string club = localBookOnA();
  // The two clouds differ in what matters here by their tokens alone. Three spaces count as no
  // token, so the second cloud gets no row.
  a().savedClouds = {SavedCloud{"c-token", "With token", "https://one.example", "sha256:aa", "create-token", ""},
                     SavedCloud{"c-blank", "Blank token", "https://two.example", "sha256:bb", "   ", ""}};
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage(club));
  EXPECT_TRUE(find("bookDataCloud_c-token"));
  // Absence has to be waited out, hence the short limit of 200 here instead of the default.
  EXPECT_FALSE(find("bookDataCloud_c-blank", 200));
  EXPECT_TRUE(find("bookDataScan"));
  EXPECT_FALSE(find("bookDataDevices", 200)) << "a local book has no owner devices";
}

// Either count alone can reach the limit: four owner devices, or five devices bound to the owner
// as a member. The same open page goes through all the cases, so each one replaces both lists
// completely.
TEST_F(BookDataPageTest, TheOwnerDeviceRowsAndTheirLimit) {
  const std::string cloudBook = two.cloudBookOnA();
  saveServer(a());
  struct Case {
    const char* why;
    int ownerDevices;
    int memberDevices;
    bool limit;
  };
  const Case cases[] = {
      {"three owner devices", 3, 1, false},
      {"four owner devices, one waiting to join", 4, 1, true},
      {"a member with five devices", 0, 5, true},
  };
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage(cloudBook));
  ASSERT_TRUE(find("bookDataDevices"));
  EXPECT_TRUE(find("bookDataCloud_c-office")) << "the book's own saved cloud";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A round still running would end by merging the server's owner devices over
    // the rows set here: on a busy machine the page's round ends late.
    two.a.settle(cloudBook);
    // A reference into the state itself: clearing and filling it changes the app's own rows,
    // without a notification.
    std::vector<OwnerDevice>& rows = AppStateTestAccess{a()}.ownerDevices();
    rows.clear();
    // Only the fourth device gets an invite time. In the second case three joined devices and one
    // still waiting make four, which shows that a waiting device counts towards the limit.
    for (int n = 1; n <= c.ownerDevices; ++n) rows.push_back(ownerDevice(cloudBook, n, n == 4 ? 1 : 0));
    std::vector<Person> members = a().members().membersOf(cloudBook);
    for (Person& each : members) {
      if (each.role != MemberRole::owner) continue;
      // The owner's first bound device is kept and the loop adds the rest from n = 1, so
      // memberDevices = 5 means one kept and four minted, and memberDevices = 1 mints none.
      std::vector<MemberDevice> devices{each.boundDevices().front()};
      for (int n = 1; n < c.memberDevices; ++n) {
        const SyncDevice more = mintSyncDevice();
        devices.push_back(MemberDevice{more.id, more.card().payload(), 0});
      }
      each.devices = devices;
    }
    a().members().setMembers(cloudBook, members);
    // The owner devices were changed behind the state's back, so the listeners have to be told by
    // hand before the page can show them.
    a().notifyListeners();
    settle(200);
    QQuickItem* add = find("bookDataAddDevice");
    ASSERT_TRUE(add);
    // Waits until the button and its note both agree with the expected limit. The result is
    // ignored on purpose: the checks below then say which of the two was wrong.
    settleUntil([&] { return add->isEnabled() == !c.limit && textsOf("linkNote", add).empty() == !c.limit; }, 3000);
    EXPECT_EQ(add->isEnabled(), !c.limit);
    const std::vector<QString> notes = textsOf("linkNote", add);
    EXPECT_EQ(!notes.empty(), c.limit);
    if (c.ownerDevices == 4) {
      EXPECT_EQ(textsOf("deviceSubtitle", find("bookDataDevice_od-4")).front(),
                QStringLiteral("VOMA-0004-0000 · Waiting to join"));
    }
  }
}

// Follows the countdown at its start, after one tick and at its end. The button carries the
// remaining seconds in its text and stays disabled until the number is gone.
TEST_F(BookDataPageTest, DeletingALocalBookWaitsTenSecondsThenTheBookIsGone) {
  const std::string club = localBookOnA();
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage(club));
  click(find("bookDataDelete"));
  QObject* dialog = question();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(questionText(dialog), QStringLiteral("This is the last device. The ledger will be gone and cannot be recovered."));
  QQuickItem* confirm = dialog->property("confirmButton").value<QQuickItem*>();
  EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Delete ledger 10"));
  EXPECT_FALSE(confirm->isEnabled());
  // The limit of 1600 leaves room for one tick of a second but not for two, so the text must go
  // from 10 to 9 at the pace of real seconds.
  ASSERT_TRUE(settleUntil([&] { return confirm->property("text").toString() == QStringLiteral("Delete ledger 9"); }, 1600));
  EXPECT_FALSE(confirm->isEnabled());
  ASSERT_TRUE(settleUntil([&] { return confirm->isEnabled(); }, 10000));
  EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Delete ledger"));
  click(confirm);
  ASSERT_TRUE(settleUntil([&] { return !removedBookText().isEmpty(); }, 5000)) << "the removal asks for OK";
  ASSERT_NO_FATAL_FAILURE(acknowledgeRemoval());
  // The book and the page are checked only after the removal notice has been acknowledged.
  EXPECT_TRUE(settleUntil([&] { return a().bookById(club) == nullptr && pagesNamed("bookDataPage") == 0; }));
}

// The failing server must never cost the user the book by itself: it stays through the failed
// attempt and the retry, and goes only once the local delete is chosen.
TEST_F(BookDataPageTest, ACloudOutOfReachOffersRetryThenDeletesHereOnly) {
  const std::string cloudBook = two.cloudBookOnA();
  ASSERT_NO_FATAL_FAILURE(openOutOfReach(cloudBook));
  click(find("bookDataDelete"));
  QObject* dialog = question();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(questionText(dialog), QStringLiteral("This is the last device. The ledger will be gone and cannot be recovered."))
      << "no other owner device";
  QQuickItem* confirm = dialog->property("confirmButton").value<QQuickItem*>();
  // Longer than the ten-second countdown, which also runs here before the first attempt to reach
  // the cloud.
  ASSERT_TRUE(settleUntil([&] { return confirm->isEnabled(); }, 12000));
  click(confirm);
  QObject* choice = openDialog(QStringLiteral("bookDataOfflineChoice"), 20000);
  ASSERT_TRUE(choice) << "a cloud out of reach offers the local delete";
  press(choice, "cancelButton");  // Retry
  // The retry fails as well and opens a dialog of the same name again, so the pointer is fetched
  // anew.
  choice = openDialog(QStringLiteral("bookDataOfflineChoice"), 20000);
  ASSERT_TRUE(choice) << "retrying reaches nothing either";
  // Two failed attempts have left the book on this device.
  EXPECT_TRUE(a().bookById(cloudBook));
  press(choice, "confirmButton");  // Continue delete
  ASSERT_TRUE(settleUntil([&] { return !removedBookText().isEmpty(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(acknowledgeRemoval());
  EXPECT_TRUE(settleUntil([&] { return a().bookById(cloudBook) == nullptr; }));
  two.server.setFault(test::SyncFault::none);
  // Looked up on the server itself: the local delete took the book from this device only.
  EXPECT_TRUE(two.server.hasBook(cloudBook)) << "the cloud book is untouched";
}

TEST_F(BookDataPageTest, ALocalBookMovesToACloudAndTappingItAgainDoesNothing) {
  const std::string club = localBookOnA();
  saveServer(a());
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage(club));
  click(find("bookDataCloud_c-office"));
  QObject* dialog = question();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Office"));
  press(dialog, "confirmButton");
  // The mode alone does not mean the move is done, so the wait also needs cloudInitializing to be
  // cleared and no transfer to be running. The current book is read again on each poll, since its
  // id may change on the way.
  ASSERT_TRUE(settleUntil(
      [&] {
        const Book current = a().book();
        return current.mode != BookMode::local && !current.cloudInitializing && !a().transfers().runningBookId();
      },
      30000));
  const std::string moved = a().currentBookId;
  EXPECT_TRUE(two.server.hasBook(moved));
  // Both endings are accepted. With a new id the page for the old one closes and there is no row
  // left to tap, so the test ends here; with the same id the page stays and goes on to show owner
  // devices.
  if (moved != club) {
    EXPECT_TRUE(settleUntil([&] { return pagesNamed("bookDataPage") == 0; })) << "a new id returns to the home page";
    return;
  }
  ASSERT_TRUE(settleUntil([&] { return find("bookDataDevices", 0) != nullptr; }));
  click(find("bookDataCloud_c-office"));
  // Here the absence of a question is the expected result, so the wait is kept to 500.
  EXPECT_EQ(openDialog(QStringLiteral("bookDataQuestion"), 500), nullptr) << "the book already syncs there";
}

TEST_F(BookDataPageTest, AnUnfinishedUploadToACloudWithoutATokenAsksForOneFirst) {
  const std::string club = localBookOnA();
  QObject* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(askForTheMissingToken(club, dialog));
  ASSERT_TRUE(dialog);
  // The field has not been touched yet, so this confirms an empty token; the dialog must refuse it
  // and stay open.
  press(dialog, "confirmButton");
  settle(100);
  EXPECT_TRUE(find("createTokenError")) << "an empty token is refused with the reason";
  EXPECT_TRUE(popupOpen(QStringLiteral("createTokenDialog")));

  // The blanks around the token are there to be trimmed: the saved cloud is later expected to hold
  // exactly "create-token".
  find("createTokenField")->setProperty("text", QStringLiteral("  create-token "));
  EXPECT_FALSE(find("createTokenError", 100)) << "typing clears the reason";
  press(dialog, "confirmButton");
  ASSERT_TRUE(settleUntil(
      [&] {
        // Looked up through the current id and not through `club`, because the upload may give the
        // book another id.
        const Book* now = a().bookById(a().currentBookId);
        return now && now->mode != BookMode::local && !now->cloudInitializing && !a().transfers().runningBookId();
      },
      30000));
  EXPECT_EQ(a().savedClouds.front().token, "create-token") << "the cloud keeps the typed token";
  EXPECT_TRUE(two.server.hasBook(a().currentBookId));
}

// Starts from the same token question, but cancels it. No transfer may stay pending, the server
// may not know the book, the cloud keeps its empty token, and the cloud's row must be usable
// again.
TEST_F(BookDataPageTest, DismissingTheTokenQuestionEndsTheMoveWithNothingSent) {
  const std::string club = localBookOnA();
  QObject* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(askForTheMissingToken(club, dialog));
  ASSERT_TRUE(dialog);
  press(dialog, "cancelButton");
  settle(300);
  EXPECT_FALSE(a().transfers().hasPendingBookTransfer(club));
  EXPECT_FALSE(two.server.hasBook(club));
  EXPECT_TRUE(a().savedClouds.front().token.empty());
  EXPECT_TRUE(find("bookDataCloud_c-office")->isEnabled()) << "the page is free for another try";
}

TEST_F(BookDataPageTest, MissingAttachmentsAreCountedAndTheirRecordsListedBeforeAnUpload) {
  const std::string club = localBookOnA();
  saveServer(a());
  TxExtras extras;
  extras.note = "Taxi";
  // Only the description of a file is attached; its contents are never stored on this device, and
  // so the check before the upload counts one missing attachment.
  extras.files = {TxFile{"f-gone", "receipt.jpg", 120, "image/jpeg"}};
  // The amount is in minor units: 1234 in the CNY book is the "CNY 12.34" at the end of the title
  // below.
  ASSERT_EQ(a().ledger().addTx(a().accountsOf(club).front().id, 1234, std::nullopt, Clock::now(), TxType::expense, extras),
            PostTxResult::posted);
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openDataPage(club));
  click(find("bookDataCloud_c-office"));
  press(question(), "confirmButton");
  QObject* gaps = openDialog(QStringLiteral("bookDataGapsQuestion"), 10000);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(questionText(gaps), QStringLiteral("1 attachments are not saved on this device. Continuing will remove their "
                                               "links from transactions and documents, keep the records, and then "
                                               "upload the complete local copy."));
  click(find("bookDataViewAffected"));
  ASSERT_TRUE(popupOpen(QStringLiteral("bookDataAffected")));
  ASSERT_TRUE(settleUntil([&] { return !textsOf("affectedTitle").empty(); }));
  // Only the end is compared, because the title also carries the date, which is the day the test
  // runs.
  EXPECT_TRUE(textsOf("affectedTitle").front().endsWith(QStringLiteral(" · CNY 12.34")));
  // The note comes first and the missing file's name on the next line.
  EXPECT_EQ(textsOf("affectedSubtitle").front(), QStringLiteral("Taxi\nreceipt.jpg"));
}

// Goes through the forced switch twice on one page. Refusing must clear the pending transfer and
// keep the cloud mode, or the second attempt would not start from the same place; accepting then
// makes the book local.
TEST_F(BookDataPageTest, ACloudOutOfReachOffersTheForcedSwitchAndRefusingCancelsTheTransfer) {
  const std::string cloudBook = two.cloudBookOnA();
  ASSERT_NO_FATAL_FAILURE(openOutOfReach(cloudBook));
  click(find("bookDataLocal"));
  QObject* dialog = question();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->property("confirmText").toString(), QStringLiteral("Delete and switch"));
  press(dialog, "confirmButton");
  // Shares its name with the question about missing attachments. The title and text checked next
  // are what mark it as the offer made when the cloud does not answer.
  QObject* forced = openDialog(QStringLiteral("bookDataGapsQuestion"), 30000);
  ASSERT_TRUE(forced);
  EXPECT_EQ(forced->property("title").toString(), QStringLiteral("Could not connect to “Office”"));
  EXPECT_EQ(questionText(forced),
            QStringLiteral("All attachments are saved on this device. Switch to local? The old cloud will remain unchanged."));
  press(forced, "cancelButton");
  ASSERT_TRUE(settleUntil([&] { return !a().transfers().hasPendingBookTransfer(cloudBook); }))
      << "refusing drops the unfinished transfer";
  ASSERT_TRUE(a().bookById(cloudBook));
  EXPECT_NE(a().bookById(cloudBook)->mode, BookMode::local);

  click(find("bookDataLocal"));
  press(question(), "confirmButton");
  forced = openDialog(QStringLiteral("bookDataGapsQuestion"), 30000);
  ASSERT_TRUE(forced);
  press(forced, "confirmButton");
  ASSERT_TRUE(settleUntil([&] { return pagesNamed("bookDataPage") == 0; }, 20000));
  // Cut loose, the book may take a fresh id so that it never meets the cloud copy again.
  EXPECT_EQ(a().book().mode, BookMode::local);
  // Recognised by its name, as the id may no longer be the one the test began with.
  EXPECT_EQ(a().book().name, "Home");
  two.server.setFault(test::SyncFault::none);
  EXPECT_TRUE(two.server.hasBook(cloudBook)) << "the old cloud stays as it was";
}

}  // namespace
}  // namespace voma::tests
