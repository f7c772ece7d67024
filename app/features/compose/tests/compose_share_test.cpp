// Files handed in from outside while the entry sheet is open: taking them up to
// the attachment limit, the smaller copy of a picture, leaving with them (kept
// for later or removed), and letting them go when the sheet closes.
#include <QDir>
#include <filesystem>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "domain/ai/ai_key_store.h"
#include "domain/platform/private_temp.h"
#include "features/ai/ai_session_model.h"
#include "features/ai/ai_session_opener.h"
#include "features/compose/compose_sheet.h"
#include "state/incoming/share_targets.h"
#include "domain/platform/method_channel.h"
#include "features/shell/share_intake.h"
#include "features/shell/voma_scope.h"
#include "state/incoming/share_inbox.h"
#include "state/profile/app_lock.h"
#include "state/user_choices.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Follows files handed in from outside to the editor that attaches them. ShareTargets, one object
// for the whole process, is where they meet: an entry sheet or an AI session registers there as a
// receiver, and the intake offers it queued files. A receiver answers with the keys of the pieces
// it took, and the rest waits in the queue with serving paused. ComposeShareTest and AiShareTest
// replace the registry's hooks with recorders to test a receiver by itself, while ShareIntakeTest
// runs the real intake. Registry, scope and queue folder outlive a test, so each fixture resets
// what it set.
class ComposeShareTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // Installs the recorders before a sheet exists, so that even the first call a sheet makes is
  // caught.
  void SetUp() override {
    RealWindowFixture<LedgerFixture>::SetUp();
    ShareTargets& targets = ShareTargets::instance();
    targets.notify = [this] { ++notified; };
    // Each call replaces the list, so released holds the paths of the latest release and not a sum
    // over several.
    targets.release = [this](std::vector<std::string> paths) { released = std::move(paths); };
    targets.keepForLater = [this](std::vector<SharedFile> items, std::string bookId) -> QCoro::Task<> {
      // Throws before anything is recorded, so a failed keep leaves kept empty. The flag is read
      // at the time of the call, which lets a test change it after SetUp.
      if (keepFails) throw std::runtime_error("Incoming queue unavailable");
      kept.emplace_back(std::move(items), std::move(bookId));
      co_return;
    };
  }
  void TearDown() override {
    // The hooks capture this fixture. They are dropped while it still exists, or a later call
    // would reach a destroyed object.
    ShareTargets::instance() = ShareTargets{};
    RealWindowFixture<LedgerFixture>::TearDown();
  }

  // Makes a sheet on the current state and returns it open, with its notices recorded. A test may
  // hold several at once.
  std::unique_ptr<ComposeSheet> openSheet() {
    // Loads a default book just when the test has none, so a test can arrange its own state first
    // and a loop can reopen sheets over the same one.
    if (!state) {
      withBook();
      asOwner();
      Category food;
      food.id = "c-food";
      food.bookId = "b1";
      state->categories = {food};
    }
    AppState& s = *state;
    auto sheet = std::make_unique<ComposeSheet>();
    sheet->setState(&s);
    // Connected before open, so a notice given while opening is recorded as well.
    QObject::connect(sheet.get(), &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    sheet->open();
    return sheet;
  }

  // Writes a real file and describes it as the intake would. A name used twice overwrites the
  // earlier file, and the source, "queue/" and the name, differs from the path so that the two
  // cannot be confused as keys.
  SharedFile file(const QString& name, const QByteArray& bytes = "data") {
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // The size comes from the bytes and not from the disk, since buffered data may reach the file
    // only when it closes on return.
    return {name.toStdString(), path.toStdString(), bytes.size(), "queue/" + name.toStdString()};
  }

  // Names run from f0.txt upwards, so a second call rewrites the same files and returns equal
  // descriptions.
  std::vector<SharedFile> files(int count) {
    std::vector<SharedFile> items;
    for (int i = 0; i < count; ++i) items.push_back(file(QStringLiteral("f%1.txt").arg(i)));
    return items;
  }

  QTemporaryDir dir;
  int notified = 0;
  std::vector<std::string> released;
  std::vector<std::pair<std::vector<SharedFile>, std::string>> kept;
  bool keepFails = false;
  std::vector<std::string> notices;
};

// The limit is applied in order: the first nine of one offer are taken and the last is left out of
// the returned keys, which is how the caller knows to keep it.
TEST_F(ComposeShareTest, TenFilesTakeNineAndTheTenthStaysQueued) {
  auto sheet = openSheet();
  const std::vector<SharedFile> ten = files(10);
  const std::set<std::string> taken = sheet->acceptShare(ten);
  EXPECT_EQ(taken.size(), 9u);
  EXPECT_FALSE(taken.contains(ten.back().ackKey()));
  EXPECT_EQ(sheet->fileNames().size(), 9);
  // One notice stands for the whole offer, however many files did not fit.
  EXPECT_EQ(notices, std::vector<std::string>{"Up to 9"});
  EXPECT_EQ(sheet->acceptShare({ten.back()}), std::set<std::string>{}) << "still full";
}

TEST_F(ComposeShareTest, APieceWithoutASourceIsAcknowledgedByItsPath) {
  auto sheet = openSheet();
  SharedFile dropped = file("a.pdf");
  // A file dropped on the window has no queue entry behind it, so its path has to serve as the
  // key.
  dropped.source.reset();
  EXPECT_EQ(sheet->acceptShare({dropped}), std::set<std::string>{dropped.path});
}

TEST_F(ComposeShareTest, NothingIsTakenForAnotherBookOrBeforeTheSheetKnowsItsBook) {
  AppState& s = withBook();
  asOwner();
  ComposeSheet early;
  early.setState(&s);
  EXPECT_TRUE(early.acceptShare(files(1)).empty()) << "before the sheet opened";
  early.open();
  s.currentBookId = "b2";
  EXPECT_TRUE(early.acceptShare(files(1)).empty()) << "another book is shown";
  // The same sheet takes files again once its own book is shown, so the earlier refusal did not
  // stick.
  s.currentBookId = "b1";
  EXPECT_EQ(early.acceptShare(files(1)).size(), 1u);
}

// Each row gives one answer to the question asked on leaving. The sheet may go after keep or
// discard; a dismissed question or a failed keep leaves it open and still holding the files.
TEST_F(ComposeShareTest, LeavingKeepsTheFilesForLaterOrRemovesThemOrStays) {
  // settled is both the expected result and whether the sheet has let go of the files; keptBatches
  // is 1 where they were passed on for later.
  struct Case {
    const char* answer;
    bool keepFails;
    bool settled;
    std::size_t keptBatches;
    const char* notice;
  };
  const Case cases[] = {
      {"keep", false, true, 1, ""},
      {"discard", false, true, 0, ""},
      {"", false, false, 0, ""},  // the dialog was dismissed
      {"keep", true, false, 0, "Could not receive attachments. Retry; source files are kept."},
  };
  for (const Case& c : cases) {
    kept.clear();
    notices.clear();
    keepFails = c.keepFails;
    auto sheet = openSheet();
    const std::vector<SharedFile> two = files(2);
    sheet->acceptShare(two);
    ASSERT_TRUE(sheet->holdsSharedFiles());
    // The signal has to agree with the returned value: once when the sheet may leave, not at all
    // when it stays.
    QSignalSpy settled(sheet.get(), &ComposeSheet::leaveSettled);
    EXPECT_EQ(resultOf(sheet->settleShared(QString::fromLatin1(c.answer))), c.settled) << c.answer;
    EXPECT_EQ(settled.count(), c.settled ? 1 : 0) << c.answer;
    EXPECT_EQ(sheet->holdsSharedFiles(), !c.settled) << c.answer;
    // Stops the test on a mismatch, since the next lines read the first batch.
    ASSERT_EQ(kept.size(), c.keptBatches) << c.answer;
    if (c.keptBatches) {
      EXPECT_EQ(kept[0].first, two);
      EXPECT_EQ(kept[0].second, "b1");
    }
    EXPECT_EQ(notices.empty() ? "" : notices.back(), c.notice) << c.answer;
    EXPECT_EQ(sheet->fileNames().size(), 2) << "the files stay attached while the sheet is open";
  }
}

TEST_F(ComposeShareTest, ASavedEntryLetsTheSheetCloseWithoutAsking) {
  auto sheet = openSheet();
  sheet->acceptShare(files(1));
  sheet->setAmountExpr("5");
  ASSERT_TRUE(resultOf(sheet->commit(false))) << (notices.empty() ? "" : notices.back());
  EXPECT_FALSE(sheet->holdsSharedFiles());
  // The file now belongs to the saved transaction, which is why the sheet no longer holds it as
  // shared.
  EXPECT_EQ(state->transactions.at(0).files.size(), 1u);
}

TEST_F(ComposeShareTest, ClosingReleasesEveryTakenPathAndFreesTheSlot) {
  auto sheet = openSheet();
  EXPECT_EQ(ShareTargets::instance().compose, static_cast<ShareReceiver*>(sheet.get()));
  const std::vector<SharedFile> two = files(2);
  sheet->acceptShare(two);
  // Taken off the list before closing. Its path must still be released, as the sheet accepted the
  // file and whoever handed it in waits to hear of it.
  sheet->removeFile(0);
  // Opening may already have notified, so the test compares with the count just before close.
  const int before = notified;
  sheet->close();
  EXPECT_EQ(released, (std::vector<std::string>{two[0].path, two[1].path})) << "removed ones too";
  EXPECT_EQ(ShareTargets::instance().compose, nullptr);
  EXPECT_EQ(notified, before + 1) << "the intake looks at its queue again";
}

// The slot holds the latest sheet. Closing clears it only if it still points to the sheet being
// closed; otherwise the newer one would stop receiving files.
TEST_F(ComposeShareTest, AnOlderSheetClosingLeavesANewerSheetRegistered) {
  auto older = openSheet();
  ComposeSheet newer;
  // Attaching the state is enough to take the slot; this sheet is not opened.
  newer.setState(state.get());
  older->close();
  EXPECT_EQ(ShareTargets::instance().compose, static_cast<ShareReceiver*>(&newer));
}

TEST_F(ComposeShareTest, ATakenPictureIsSwappedForItsSmallerCopyInPlace) {
  auto sheet = openSheet();
  // Random pixels compress badly as PNG, so a JPEG copy is clearly smaller and the swap worth
  // making. The fixed seed gives the same picture on each run.
  QImage noise(1200, 900, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate());
  }
  const QString photoPath = dir.filePath("photo.png");
  ASSERT_TRUE(noise.save(photoPath));
  QFile photoFile(photoPath);
  SharedFile photo{"photo.png", photoPath.toStdString(), photoFile.size(), std::nullopt};
  // The picture stands between two other files, so the check of the order shows that the copy
  // takes its place instead of going to the end.
  sheet->acceptShare({file("before.txt"), photo, file("after.txt")});
  // The copy is made in the background. The loop ends when the name changes or after ten seconds,
  // and then the check below reports it.
  QDeadlineTimer until(10000);
  while (!until.hasExpired() && sheet->fileNames().at(1) == "photo.png") settle(20);
  EXPECT_EQ(sheet->fileNames(), QStringList({"before.txt", "photo.jpg", "after.txt"}));
  // Closing releases paths as they were handed in, so the swap must not replace the recorded one.
  EXPECT_TRUE(sheet->sharedPaths().contains(photo.path)) << "the path as taken stays recorded";
  const QDir privateFolder(QString::fromStdString(privateTempDirPath(privateTempBase()).string()));
  EXPECT_FALSE(privateFolder.entryList({"voma-share-*"}).isEmpty()) << "the copy is in the private folder";
  sheet->close();
  EXPECT_TRUE(privateFolder.entryList({"voma-share-*"}).isEmpty()) << "our copies go when the sheet closes";
}

// The shell's intake, fed through "voma/share" as the host feeds it: what it does
// with the files by the books there are and the rights this device holds.
class ShareIntakeTest : public ComposeShareTest {
 protected:
  void SetUp() override {
    ComposeShareTest::SetUp();
    // Removes the recorders of the parent fixture, which would otherwise stand in the way of the
    // real intake.
    ShareTargets::instance() = ShareTargets{};
    ShareIntake::setQueueFolderForTests(queueDir.path().toStdString());
    // Answers each call of the intake with an empty value, so that a call to the host completes.
    host.setHandler([](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); });
  }
  void TearDown() override {
    // The intake goes first, while the channel, the scope and the queue folder it works with are
    // still in place.
    intake.reset();
    host.setHandler(nullptr);
    VomaScope::attach(nullptr);
    ShareIntake::setQueueFolderForTests({});
    ComposeShareTest::TearDown();
  }
  // Needs a loaded state, which it attaches to the scope before the intake is built. The signals
  // are connected before start, so what is emitted while starting is heard too.
  void startIntake() {
    VomaScope::attach(state.get());
    intake = std::make_unique<ShareIntake>();
    QObject::connect(intake.get(), &ShareIntake::notice, [this](const QString& word) { words.push_back(word); });
    QObject::connect(intake.get(), &ShareIntake::editorWanted, [this] { ++editorsWanted; });
    QObject::connect(intake.get(), &ShareIntake::bookChoiceWanted, [this](const QStringList& ids) { choices = ids; });
    intake->start();
  }
  // The host lists its inbox files.
  void hostSends(const std::vector<SharedFile>& items) {
    QStringList paths;
    for (const SharedFile& item : items) paths.push_back(QString::fromStdString(item.path));
    runToEnd(host.invoke(QStringLiteral("paths"), paths));
    // The message returns before its files are dealt with, so this gives the intake time and then
    // waits until it reports itself settled.
    settle(300);
    if (intake) settleUntil([&] { return intake->settled(); });
  }
  int badge() const { return ShareInbox::instance().pendingCount(); }
  // A row of a table starts over: an empty queue in its own folder, no state, nothing heard.
  void startRow(const QTemporaryDir& rowQueue) {
    ShareIntake::setQueueFolderForTests(rowQueue.path().toStdString());
    // Detached here because the row then loads a new state, and the scope must not keep pointing
    // to the old one.
    VomaScope::attach(nullptr);
    words.clear();
    choices.clear();
    editorsWanted = 0;
  }
  // b1 is shown, where this device only views; it owns b2 and b3, both loaded.
  void withViewedBookAndTwoOwned() {
    withBook();
    asMember({});
    for (const char* id : {"b2", "b3"}) {
      Book book;
      book.id = id;
      book.name = id;
      book.baseCurrency = "CNY";
      state->books.push_back(book);
      access().loaded().insert(id);
      access().features()[id] = BookFeatures{};
      access().bmkCache()[id] = kLedgerKey;
      // Each book gets an account, since one without accounts pauses serving with its own notice.
      state->accounts.push_back(account(std::string("a-") + id, "CNY", id));
      Person me;
      // The member has this device's id, so the owner role given below is the device's own.
      me.id = state->device.deviceId;
      me.role = MemberRole::owner;
      access().members()[id] = {me};
    }
  }
  // Counts the entries of the folder apart from those beginning with pending.json; 0 therefore
  // means that no copy of a shared file is left.
  static std::size_t queuedFiles(const QTemporaryDir& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
      if (!entry.path().filename().string().starts_with("pending.json")) ++count;
    }
    return count;
  }

  QTemporaryDir queueDir;
  MethodChannel host{QStringLiteral("voma/share"), ChannelSide::host};
  std::unique_ptr<ShareIntake> intake;
  QStringList words;
  QStringList choices;
  int editorsWanted = 0;
};

// An AI session as it takes incoming files: only the first piece.
struct FirstPieceOnly : ShareReceiver {
  std::string book;
  std::vector<ShareItem> taken;
  std::string shareBookId() const override { return book; }
  QCoro::Task<std::set<std::string>> takeShare(std::vector<ShareItem> pieces) override {
    // An empty offer is answered at once, as front() on an empty vector is undefined.
    if (pieces.empty()) co_return {};
    taken.push_back(pieces.front());
    co_return {pieces.front().ackKey()};
  }
};

TEST_F(ShareIntakeTest, AnOpenSheetTakesWhatFitsAndTheRestWaitsOnTheBadge) {
  auto sheet = openSheet();
  // Eight of nine places are filled, so one of the three new files fits and two are left for the
  // badge.
  sheet->acceptShare(files(8));
  startIntake();
  hostSends({file("x1.txt"), file("x2.txt"), file("x3.txt")});
  EXPECT_EQ(sheet->fileNames().size(), 9) << "one of three fits";
  EXPECT_TRUE(intake->paused());
  EXPECT_EQ(badge(), 2);
  EXPECT_EQ(editorsWanted, 0);
}

// Each row starts from a book that could take files and removes one condition, so the notice can
// be tied to that condition.
TEST_F(ShareIntakeTest, WhereTheFilesCannotGoServingPausesWithTheReason) {
  const struct {
    const char* what;
    std::function<void()> arrange;
    QString word;
  } rows[] = {
      {"no books", [this] { state->books.clear(); state->currentBookId.clear(); }, "noLedgers"},
      {"a viewer only", [this] { asMember({}); }, "viewers"},
      {"no accounts", [this] { state->accounts.clear(); }, "noAccounts"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    VomaScope::attach(nullptr);
    withBook();
    asOwner();
    // Applied after the book is loaded and owned, because it undoes part of that setup.
    row.arrange();
    words.clear();
    startIntake();
    hostSends({file(QStringLiteral("%1.pdf").arg(row.word))});
    EXPECT_TRUE(words.contains(row.word)) << words.join(",").toStdString();
    EXPECT_TRUE(intake->paused());
    EXPECT_EQ(editorsWanted, 0);
    // Ended before the next row replaces the state this intake was started on.
    intake.reset();
  }
}

TEST_F(ShareIntakeTest, TheOnlyWritableBookIsChosenAndASheetIsAskedFor) {
  withBook();
  asOwner();
  startIntake();
  hostSends({file("a.pdf"), file("b.jpg")});
  // No sheet is open, so the intake asks for one and keeps the files queued until a receiver
  // registers.
  EXPECT_EQ(editorsWanted, 1);
  ASSERT_TRUE(intake->queue()->first());
  // The batch is tied to the book before a sheet exists, so it cannot land in another one.
  EXPECT_EQ(intake->queue()->first()->bookId, std::optional<std::string>("b1"));
  EXPECT_EQ(badge(), 2);
  auto sheet = openSheet();  // the sheet the shell opens asks again
  settle(300);
  EXPECT_EQ(sheet->fileNames().size(), 2);
  // The sheet took both files and acknowledged them, so the batch is finished and leaves the
  // queue.
  EXPECT_FALSE(intake->queue()->first());
  EXPECT_EQ(badge(), 0);
}

TEST_F(ShareIntakeTest, ALockedAppHoldsTheFilesUntilItIsUnlocked) {
  auto sheet = openSheet();
  state->appLock().on = true;  // no app key loaded: locked
  startIntake();
  const SharedFile dropped = file("a.pdf");
  hostSends({dropped});
  EXPECT_TRUE(sheet->fileNames().empty()) << "nothing is served while locked";
  // Locking holds back the serving but not the receiving, so a file that arrives meanwhile is not
  // lost.
  EXPECT_EQ(intake->queue()->items().size(), 1u) << "but the file is queued";
  state->appLock().on = false;
  // Setting the field tells nobody; this call is what makes the intake look at its queue again.
  state->notifyListeners();
  settle(300);
  EXPECT_EQ(sheet->fileNames().size(), 1) << "served after unlocking";
}

// The viewed book b1 cannot take the file and two others can, so the intake has to ask. Each row
// gives one answer and checks the batch, its copy on disk, the shown book and the notice.
TEST_F(ShareIntakeTest, SeveralWritableBooksLetTheUserChooseOrDiscardOrWait) {
  const struct {
    const char* answer;
    std::optional<std::string> batchBook;  // none: the batch is gone
    std::size_t files;
    std::string current;
    bool retained;
  } rows[] = {
      {"", "b1", 1, "b1", true},
      {"#discard", std::nullopt, 0, "b1", false},
      {"b2", "b2", 1, "b2", false},
      {"b1", "b1", 1, "b1", true},  // not a book this device may write to: as "Later"
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    // Each row has its own folder, so a batch retained by one cannot be served in the next.
    QTemporaryDir rowQueue;
    startRow(rowQueue);
    withViewedBookAndTwoOwned();
    startIntake();
    hostSends({file("a.pdf")});
    EXPECT_EQ(choices, QStringList({"b2", "b3"})) << "the writable books, in catalog order";
    EXPECT_TRUE(intake->paused()) << "serving waits for the answer";
    intake->answerBookChoice(QString::fromLatin1(row.answer));
    settle(300);
    const ShareQueue::Batch first = intake->queue()->first();
    // An unanswered batch stays with b1, the book shown when it came; choosing b2 moves it there,
    // and discarding leaves no batch to read.
    EXPECT_EQ(first ? first->bookId : std::nullopt, row.batchBook);
    EXPECT_EQ(queuedFiles(rowQueue), row.files);
    EXPECT_EQ(state->currentBookId, row.current);
    EXPECT_EQ(words.contains("retained"), row.retained) << words.join(",").toStdString();
    // The chosen book opens (what it then serves is the window test's); the viewed book takes nothing.
    if (row.current == "b1") EXPECT_EQ(editorsWanted, 0);
    intake.reset();
  }
}

// Files kept for another book while an entry sheet of this one is open: the
// sheet steps back as its back action would, but what the user put in is never
// dropped without asking; the files wait, paused, with the notice.
TEST_F(ShareIntakeTest, FilesForAnotherBookStepTheOpenSheetBackButKeepWhatWasTyped) {
  const struct {
    const char* what;
    std::function<void(ComposeSheet&)> arrange;
    int closes;
    int asks;
  } rows[] = {
      {"nothing typed", [](ComposeSheet&) {}, 1, 0},
      {"an amount", [](ComposeSheet& sheet) { sheet.setAmountExpr("12"); }, 0, 0},
      {"a note", [](ComposeSheet& sheet) { sheet.setNote("taxi"); }, 0, 0},
      {"files shared into it", [this](ComposeSheet& sheet) { sheet.acceptShare({file("held.pdf")}); }, 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QTemporaryDir rowQueue;
    startRow(rowQueue);
    withViewedBookAndTwoOwned();
    // Makes this device the owner of b1 again, so the open sheet is one it may write with and the
    // batch for b2 is the only reason to step back.
    asOwner();
    auto sheet = openSheet();
    // Runs before the spies are made, so they count what the arriving batch causes and not the
    // setup.
    row.arrange(*sheet);
    QSignalSpy closes(sheet.get(), &ComposeSheet::closeRequested);
    QSignalSpy asks(sheet.get(), &ComposeSheet::leaveAsked);
    startIntake();
    ASSERT_TRUE(settleUntil([&] { return intake->queue() != nullptr; })) << "the queue is set up off the UI thread";
    // Put into the queue directly, since a message from the host carries paths and cannot name a
    // book.
    runToEnd(intake->queue()->receive({file("for-b2.pdf").path}, "b2", false));
    settle(300);
    EXPECT_EQ(closes.count(), row.closes);
    EXPECT_EQ(asks.count(), row.asks);
    EXPECT_EQ(words, QStringList{"retained"});
    EXPECT_TRUE(intake->paused()) << "the files wait until the user goes on";
    EXPECT_EQ(state->currentBookId, "b1") << "the book stays while an editor is open";
    ASSERT_TRUE(intake->queue()->first());
    EXPECT_EQ(intake->queue()->first()->bookId, std::optional<std::string>("b2"));
    // Wherever the sheet stayed open, it still holds what was put in.
    if (row.closes == 0) EXPECT_TRUE(sheet->holdsTypedEntry() || sheet->holdsSharedFiles());
    intake.reset();
  }
}

// A batch none of whose files can be attached: the user is asked; "Discard this
// batch" deletes its copy and serving goes on with the next batch, "Later"
// leaves it first in the queue with serving paused.
TEST_F(ShareIntakeTest, ABatchWithNothingToAttachIsDiscardedOrLeftByTheUser) {
  for (const bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discard" : "later");
    QTemporaryDir rowQueue;
    startRow(rowQueue);
    withBook();
    asOwner();
    startIntake();
    QStringList asked;
    QObject::connect(intake.get(), &ShareIntake::emptyBatchWanted, [&](const QString& word) { asked.push_back(word); });
    // A file of zero bytes can be queued but not attached, which makes its batch one with nothing
    // to offer.
    hostSends({file("empty.pdf", "")});
    // A good batch behind the empty one shows whether serving goes on past it.
    runToEnd(intake->queue()->receive({file("fine.pdf").path}, "b1", false));
    settle(300);
    EXPECT_EQ(asked, QStringList{"unreadable"});
    EXPECT_TRUE(words.contains("unreadable"));
    EXPECT_EQ(editorsWanted, 0) << "the next batch waits behind it";
    ASSERT_EQ(intake->queue()->items().size(), 2u);
    // Read before the answer, because after a discard the first batch is a different one.
    const std::string emptyCopy = intake->queue()->first()->paths.at(0);
    intake->answerEmptyBatch(discard);
    settle(300);
    EXPECT_EQ(std::filesystem::exists(emptyCopy), !discard);
    EXPECT_EQ(intake->queue()->items().size(), discard ? 1u : 2u);
    EXPECT_EQ(intake->paused(), !discard);
    EXPECT_EQ(editorsWanted, discard ? 1 : 0) << "discarded, the next batch is served";
    intake.reset();
  }
}

TEST_F(ShareIntakeTest, BackInTheForegroundTheHostIsAskedAgain) {
  int asked = 0;
  // Replaces the handler before the intake starts, so the question asked on starting is counted
  // too.
  host.setHandler([&](QString method, QVariant) -> QCoro::Task<QVariant> {
    if (method == QLatin1String("pending")) ++asked;
    co_return QVariantList{};
  });
  withBook();
  asOwner();
  startIntake();
  settle(100);
  ASSERT_EQ(asked, 1) << "once when the shell starts";
  // Emitted by hand in place of a real change of window state. Going inactive must not ask; coming
  // back must.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  settle(100);
  EXPECT_EQ(asked, 1);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  settle(100);
  EXPECT_EQ(asked, 2);
}

TEST_F(ShareIntakeTest, AQueueThatCouldNotBeSetUpIsSetUpWhenTheUserRetries) {
  const QString blocked = queueDir.filePath(QStringLiteral("blocked"));
  QFile occupant(blocked);  // a file where the queue folder should be
  ASSERT_TRUE(occupant.open(QIODevice::WriteOnly));
  occupant.close();
  // Replaces the folder from SetUp and has to come before startIntake, which sets the queue up.
  ShareIntake::setQueueFolderForTests(blocked.toStdString());
  withBook();
  asOwner();
  startIntake();
  settle(300);
  EXPECT_FALSE(intake->queue());
  EXPECT_EQ(words, QStringList{"retry"});
  hostSends({file("a.pdf")});
  // Without a queue the intake has nowhere to copy the file, so it must leave the source untouched
  // for another attempt.
  EXPECT_TRUE(QFile::exists(dir.filePath("a.pdf"))) << "dropped: the host keeps its file";

  ASSERT_TRUE(QFile::remove(blocked));
  intake->retry();
  settle(300);
  ASSERT_TRUE(intake->queue()) << "set up on the user's retry";
  // Sent again by the host, as the message that arrived without a queue was not stored.
  hostSends({file("a.pdf")});
  EXPECT_EQ(editorsWanted, 1) << "and files are served again";
}

TEST_F(ShareIntakeTest, AnAiSessionOfTheBookTakesWhatItTakesAndTheRestWaits) {
  withBook();
  asOwner();
  FirstPieceOnly session;
  session.book = "b1";
  int aiOpened = 0;
  // Plays the part of the shell: it registers a receiver and then has the intake look again,
  // without which the waiting files would not be offered.
  ShareTargets::instance().openAi = [&] {
    ++aiOpened;
    ShareTargets::instance().ai = &session;
    ShareTargets::instance().askAgain();
  };
  runToEnd(state->choices().setAiEnabled(true));
  startIntake();
  EXPECT_TRUE(intake->offersAi());
  hostSends({file("a.jpg"), file("b.pdf")});
  settleUntil([&] { return !session.taken.empty(); });
  EXPECT_EQ(aiOpened, 1) << "AI entry is on: the AI session opens rather than the entry sheet";
  EXPECT_EQ(editorsWanted, 0);
  ASSERT_EQ(session.taken.size(), 1u);
  EXPECT_EQ(session.taken[0].name, "a.jpg");
  EXPECT_EQ(badge(), 1) << "the second file waits";
  EXPECT_TRUE(intake->paused());
  // The session is a local and ends before TearDown, so it leaves the registry here instead of
  // remaining as a dangling pointer.
  ShareTargets::instance().withdraw(&session);
}

TEST_F(ShareIntakeTest, WithoutAnAiSessionTheEntrySheetTakesEverything) {
  withBook();
  asOwner();
  // The switch is on, but no hook to open a session is installed, so the entry sheet has to serve.
  runToEnd(state->choices().setAiEnabled(true));
  startIntake();
  EXPECT_FALSE(intake->offersAi()) << "nothing here could take them";
  hostSends({file("a.jpg")});
  EXPECT_EQ(editorsWanted, 1);
  // A batch the user once meant for AI entry goes to the sheet all the same.
  runToEnd(intake->queue()->prepareSelection({intake->queue()->first()->paths[0]}, "b1", "ai"));
  auto sheet = openSheet();
  settle(300);
  EXPECT_EQ(sheet->fileNames(), QStringList{"a.jpg"});
  // The mark for AI entry does not hold the batch back: the sheet took its file and the queue is
  // empty.
  EXPECT_FALSE(intake->queue()->first());
}

// The AI session page's model as the receiver of incoming files: it holds one
// file in its composer and only while it is idle with nothing held.
class AiShareTest : public ComposeShareTest {
 protected:
  void TearDown() override {
    // The model goes before the parent resets the registry, so it can still withdraw and release
    // through the recorders.
    model.reset();
    // The completer is set on the class, so it is put back here to keep the canned answer out of
    // other tests.
    AiSessionModel::useCompleter({});
    VomaScope::attach(nullptr);
    ComposeShareTest::TearDown();
  }
  // Qwen ready and in use; the service answers after a short wait.
  void readyToSend() {
    AppState& s = withBook();
    asOwner();
    runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk-test"));
    runToEnd(s.choices().markAiVendorReady(AiVendor::qwen, true));
    runToEnd(s.choices().setAiActive(AiVendor::qwen));
    runToEnd(s.choices().setAiEnabled(true));
    // Stands in for the service with a valid answer of no items. The 300 ms wait leaves a session
    // sending long enough for a test to offer it a file meanwhile.
    AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
      QTimer wait;
      wait.setSingleShot(true);
      wait.start(300);
      co_await wait;
      co_return std::string(R"({"items":[]})");
    });
    VomaScope::attach(state.get());
  }
  AiSessionModel& openSession() {
    // The new model is built before the assignment destroys the old one, so when a loop calls this
    // again two sessions overlap briefly and the newer must stay registered.
    model = std::make_unique<AiSessionModel>();
    QObject::connect(model.get(), &AiSessionModel::notice,
                     [this](const QString& text, const QString&) { notices.push_back(text.toStdString()); });
    return *model;
  }
  // Passes on an exception from the session, so a test can tell a failure from a refusal, which is
  // an empty set.
  std::set<std::string> offer(const std::vector<SharedFile>& pieces) {
    return resultOf(model->takeShare(pieces));
  }

  std::unique_ptr<AiSessionModel> model;
};

TEST_F(AiShareTest, AnOpenSessionIsTheAiReceiverUntilItCloses) {
  readyToSend();
  AiSessionModel& session = openSession();
  EXPECT_EQ(ShareTargets::instance().ai, static_cast<ShareReceiver*>(&session));
  EXPECT_EQ(session.shareBookId(), "b1");
  const SharedFile first = file("receipt.pdf");
  ASSERT_EQ(offer({first, file("second.pdf")}), std::set<std::string>{first.ackKey()}) << "only the first piece";
  EXPECT_EQ(session.heldName(), QStringLiteral("receipt.pdf"));

  // A newer session takes over; the older one's closing leaves it in place.
  AiSessionModel newer;
  // Ends the older session while the newer is registered, so its withdrawal must leave the slot
  // alone.
  model.reset();
  EXPECT_EQ(ShareTargets::instance().ai, static_cast<ShareReceiver*>(&newer));
  EXPECT_EQ(released, std::vector<std::string>{first.path}) << "the closed session lets its file go";
  newer.close();
  EXPECT_EQ(ShareTargets::instance().ai, nullptr);
}

TEST_F(AiShareTest, AFileIsTakenOnlyWhileTheSessionIsIdleWithNothingHeldAndWithinTheLimit) {
  const QString kept = QStringLiteral("Attachments kept. Continue when ready.");
  const QString tooLarge = QStringLiteral("File is too large");
  // Each row puts a session in some condition and offers one file of the given size. A refusal has
  // to leave the held file as it was and name its reason.
  const struct Row {
    const char* what;
    std::function<void(AiSessionModel&)> arrange;
    qsizetype size;
    bool taken;
    QString notice;
  } rows[] = {
      {"idle", [](AiSessionModel&) {}, 4, true, {}},
      {"exactly the limit", [](AiSessionModel&) {}, 8'388'608, true, {}},
      {"9 MB", [](AiSessionModel&) {}, 9'000'000, false, tooLarge},
      {"a file already held", [](AiSessionModel& m) { m.session()->hold("held.txt", "x"); }, 4, false, kept},
      {"while sending",
       [](AiSessionModel& m) {
         m.send(QStringLiteral("lunch 35"));
         ASSERT_TRUE(settleUntil([&] { return m.sending(); }));
       },
       4, false, kept},
  };
  readyToSend();
  for (const Row& row : rows) {
    AiSessionModel& session = openSession();
    row.arrange(session);
    const QString heldBefore = session.heldName();
    notices.clear();
    const SharedFile piece = file(QStringLiteral("incoming.pdf"), QByteArray(row.size, 'p'));
    EXPECT_EQ(offer({piece}).contains(piece.ackKey()), row.taken) << row.what;
    EXPECT_EQ(session.heldName(), row.taken ? QStringLiteral("incoming.pdf") : heldBefore) << row.what;
    const std::vector<std::string> expected =
        row.notice.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{row.notice.toStdString()};
    EXPECT_EQ(notices, expected) << row.what;
    // Lets a pending answer arrive before the next row replaces the session.
    settleUntil([&] { return !session.sending(); });
  }
}

TEST_F(AiShareTest, AFileThatCannotBeReadGoesBackToTheIntakeAsAFailure) {
  readyToSend();
  openSession();
  SharedFile gone = file("gone.pdf");
  // Removed after it was described, as if the file vanished between the offer and the reading.
  QFile::remove(QString::fromStdString(gone.path));
  // An exception and not an empty set, so the intake can tell a failed read from a session that is
  // busy.
  EXPECT_THROW(offer({gone}), std::runtime_error);
  EXPECT_TRUE(model->heldName().isEmpty());
}

// The whole road: AI entry is on, no session is open; two files dropped on the
// window open the session, which holds the first while the second waits.
TEST_F(ShareIntakeTest, DroppedFilesOpenTheAiSessionWhichHoldsTheFirst) {
  withBook();
  asOwner();
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk-test"));
  runToEnd(state->choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(state->choices().setAiEnabled(true));
  startIntake();
  std::unique_ptr<AiSessionModel> session;
  AiSessionOpener opener;
  // Makes the session as the shell would. Building it registers it as the receiver, which brings
  // the queued files to it.
  QObject::connect(&opener, &AiSessionOpener::openWanted, [&] { session = std::make_unique<AiSessionModel>(); });
  EXPECT_TRUE(intake->offersAi());
  hostSends({file("a.pdf"), file("b.pdf")});
  ASSERT_TRUE(session) << "AI entry is on: the session opens rather than the entry sheet";
  EXPECT_TRUE(settleUntil([&] { return !session->heldName().isEmpty(); }));
  EXPECT_EQ(session->heldName(), QStringLiteral("a.pdf"));
  EXPECT_EQ(editorsWanted, 0);
  EXPECT_EQ(badge(), 1) << "the second file waits";
  // Destroying the session without calling close must also free the slot, or the intake would
  // offer files to an object that is gone.
  session.reset();
  EXPECT_EQ(ShareTargets::instance().ai, nullptr);
}

}  // namespace
}  // namespace voma::tests
