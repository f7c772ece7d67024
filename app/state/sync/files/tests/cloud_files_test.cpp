// Attachment files of a cloud book on their way to the loopback server and back.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <filesystem>

#include "domain/common/json.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "domain/vault/book_cover.h"
#include "state/sync/files/cloud_files.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/tests/manual_sync_clock.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

// Runs a state against a loopback server. A test calls publishedBook first, as that starts the
// state, then makes files with saved, attaches them with post and runs the upload step with
// upload.
class CloudFilesTest : public tests::TransferFixture {
 protected:
  // The tests call the upload step themselves: no retry of the state's own
  // rounds may run beside them, so the coordination's clock moves only when told.
  void SetUp() override {
    // The factory is replaced before publishedBook calls start(). It also keeps the coordination
    // it makes, so that post can wait for the rounds of that same object.
    TransferFixture::SetUp();
    makeSync_ = [this] {
      coordination_ = std::make_shared<CloudCoordination>(std::make_unique<tests::ManualSyncClock>());
      return coordination_;
    };
  }
  // Null until the factory set in SetUp has run.
  std::shared_ptr<CloudCoordination> coordination_;
  void TearDown() override {
    TransferFixture::TearDown();
    // The state goes while the server member still exists. Qt holds deferred deletions back for an
    // event loop, so they are delivered by hand on the next line.
    state.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A book of this device published to the loopback server, with nothing queued.
  std::string publishedBook() {
    // Tests must go on with the id returned here, the one the publishing answered, and not with
    // the local id.
    start();
    const std::string local = addBook(1, {}, false);
    const PublishResult published = resultOf(
        state->transfers().publishLocalBook(local, {}, "create-token", server.address(), server.pin()));
    EXPECT_EQ(published.error, std::nullopt);
    return published.bookId;
  }

  TxFile saved(const std::string& bookId, Bytes bytes, const std::string& name = "r.png") {
    std::optional<TxFile> file;
    // The closure is a temporary that lives until the end of this statement, and runToEnd finishes
    // the task within it, so the captured references stay valid.
    runToEnd([&]() -> QCoro::Task<> { file = co_await state->ledger().saveTxFile(bookId, std::move(bytes), "image/png", name); }());
    // An ASSERT cannot be used in a function that returns a value, so a failed save is recorded
    // here and an empty file is returned.
    EXPECT_TRUE(file);
    return file.value_or(TxFile{});
  }

  // Posts an entry carrying the files and lets its push end.
  void post(const std::string& bookId, std::vector<TxFile> files) {
    // The book needs at least one account, since the entry goes to the first. The amount plays no
    // part in these tests; only the attached files do.
    TxExtras extras;
    extras.files = std::move(files);
    state->ledger().addTx(state->bookAccounts(bookId).front().id, 500, std::nullopt, Clock::now(), TxType::expense, extras);
    // The entry is written before the sync starts, and the last flush below waits for what the
    // round itself left to write.
    runToEnd(state->flushPendingWrites());
    runToEnd(state->syncCurrentBook());
    // Every round the entry started has ended before the test goes on.
    runToEnd(coordination_->settleRound(bookId));
    runToEnd(state->flushPendingWrites());
  }

  bool queued(const std::string& bookId, const std::string& fileId) const {
    return state->syncStatus()->pendingUploadBucket(bookId, fileId).has_value();
  }

  std::optional<std::string> upload(const std::string& bookId) {
    // The empty second argument is a null list of accepted keys, so the check for files being
    // retired is skipped; the gaps default to none.
    return resultOf(state->cloudFiles().uploadPending(bookId, {}));
  }

  // Throws when the book's key is not in the cache, so a test fails at once instead of reading
  // with a wrong key.
  Bytes key(const std::string& bookId) { return access().bmkCache().at(bookId); }

  // A real encoded picture made in memory, so the cover test needs no image file beside it.
  static std::string pngPicture() {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
  }

  test::LoopbackSyncServer server;
};

TEST_F(CloudFilesTest, ACoverIsPublishedOnceAndAMissingPictureIsFetchedBack) {
  const std::string bookId = publishedBook();
  const std::optional<std::string> path = writeBookCoverBytes(state->store()->coversDir(), pngPicture(), bookId);
  ASSERT_TRUE(path);
  BookUpdate cover;
  cover.coverPath = *path;
  state->catalog().updateBook(bookId, cover);
  runToEnd(state->catalog().commitBookCover(bookId));
  runToEnd(state->syncCurrentBook());
  // The round just run may have published the cover already. A second call would then answer
  // false, so it is made only while the book has no object id.
  if (!state->bookById(bookId)->coverFileId) {
    EXPECT_TRUE(resultOf(state->cloudFiles().publishCover(bookId)));
  }

  const std::string objectId = state->bookById(bookId)->coverFileId.value_or("");
  // The ids made by publishCover are a "c" followed by the time in microseconds.
  ASSERT_TRUE(objectId.starts_with("c"));
  EXPECT_TRUE(server.object(bookId, objectId));
  EXPECT_FALSE(resultOf(state->cloudFiles().publishCover(bookId))) << "a published cover is not sent again";
  EXPECT_TRUE(CloudFiles::coverReadyToAnnounce(*state->bookById(bookId)));

  // With the picture gone from the disk but its object id kept, the fetch has to restore the file
  // from the server.
  std::filesystem::remove(*path);
  EXPECT_TRUE(resultOf(state->cloudFiles().fetchWantedCover(bookId)));
  const Book& fetched = *state->bookById(bookId);
  EXPECT_FALSE(fetched.coverWant);
  // Fetching brings back the picture under the same id; a new id would mean it had been published
  // again.
  EXPECT_EQ(fetched.coverFileId, objectId);
  ASSERT_TRUE(fetched.coverPath);
  EXPECT_TRUE(std::filesystem::is_regular_file(*fetched.coverPath));
}

// Needs no state, as the check is static and looks at the book alone: no path is ready, a path
// without an object id is held back, and a path with one is ready.
TEST(CoverAnnouncement, ALocalCoverNotYetPublishedIsHeldBack) {
  Book book;
  EXPECT_TRUE(CloudFiles::coverReadyToAnnounce(book));
  book.coverPath = "/covers/b.png";
  EXPECT_FALSE(CloudFiles::coverReadyToAnnounce(book));
  book.coverFileId = "c1";
  EXPECT_TRUE(CloudFiles::coverReadyToAnnounce(book));
}

TEST_F(CloudFilesTest, AStoredFileLeavesTheQueueAndComesBackWithTheSameBytes) {
  const std::string bookId = publishedBook();
  // The zero and the 250 would show bytes being treated as text along the way.
  const Bytes bytes{'p', 'n', 'g', 0, 1, 2, 3, 250};
  const TxFile file = saved(bookId, bytes);
  post(bookId, {file});
  // The round inside post may already have sent the file, so both places are accepted here. The
  // upload below answers none either way, as an empty queue is no failure.
  ASSERT_TRUE(queued(bookId, file.id) || server.object(bookId, file.id));

  EXPECT_EQ(upload(bookId), std::nullopt);
  EXPECT_FALSE(queued(bookId, file.id));
  ASSERT_TRUE(server.object(bookId, file.id));
  EXPECT_NE(*server.object(bookId, file.id), std::vector<unsigned char>(bytes.begin(), bytes.end()))
      << "the server holds the file sealed";

  // Gone from this device, it is fetched from the server and stored again.
  runToEnd(state->ledger().dropTxFiles(bookId, {file}));
  EXPECT_EQ(resultOf(state->ledger().readTxFileBytes(bookId, file.id)), bytes);
  // The name shows that the file's details were stored again along with its bytes.
  EXPECT_EQ(state->store()->readPayload(key(bookId), bookId, file.id, "attach").value_or(Json())["name"], "r.png");
}

TEST_F(CloudFilesTest, EveryFileIsTriedAndTheFirstFailureIsAnsweredWithBothKept) {
  const std::string bookId = publishedBook();
  const TxFile big = saved(bookId, Bytes(32, 7));
  const TxFile lost{"f-nowhere-1", "lost.png", 5, "image/png"};  // neither here nor on the server
  // Refused before the entry is posted, so that the round inside post cannot store it either.
  server.refuseObject(big.id, 413, "too_large");
  post(bookId, {big, lost});

  // Both files fail, and the answer is the word of the one queued first. That the lost file was
  // tried too shows only in the second run.
  EXPECT_EQ(upload(bookId), "too_large");
  EXPECT_TRUE(queued(bookId, big.id));
  EXPECT_TRUE(queued(bookId, lost.id));
  EXPECT_FALSE(server.object(bookId, big.id));

  // Status 0 lifts the refusal. The big file now goes through, which leaves the lost one's word as
  // the first failure.
  server.refuseObject(big.id, 0, "");
  EXPECT_EQ(upload(bookId), "attachment_missing");
  EXPECT_FALSE(queued(bookId, big.id));
  EXPECT_TRUE(queued(bookId, lost.id));
}

TEST_F(CloudFilesTest, AnEmptyFileIsNeverQueued) {
  const std::string bookId = publishedBook();
  const TxFile empty{"f-empty-1", "empty.txt", 0, "text/plain"};
  // The control: finding this file queued proves that the entry's files were looked at, so the
  // empty one was left out on its own account.
  const TxFile full = saved(bookId, Bytes(8, 1));
  server.refuseObject(full.id, 503, "later");  // keeps it queued whatever the round does
  post(bookId, {empty, full});
  EXPECT_FALSE(queued(bookId, empty.id));
  EXPECT_TRUE(queued(bookId, full.id));
}

TEST_F(CloudFilesTest, ATransfersUploadCountsFromTheFilesItQueuedInAll) {
  const std::string bookId = publishedBook();
  std::vector<TxFile> files;
  for (int i = 0; i < 4; ++i) files.push_back(saved(bookId, Bytes(16, static_cast<unsigned char>(i))));
  // All four must still be waiting when the upload is called, or the expected count of 6 would be
  // off.
  for (const TxFile& file : files) server.refuseObject(file.id, 503, "later");
  post(bookId, files);
  Json record = Json::object();
  record["kind"] = "upload";
  record["fileTotal"] = 10;
  // Stands for a running transfer that queued ten files in all, which is where uploadPending reads
  // the total.
  state->store()->putPayload(key(bookId), bookId, "active", "local_transfer", record, 1);

  TransferProgress& progress = state->transferProgress();
  // Without this the progress is not uploading and the record would not be read.
  progress.armUpload(bookId);
  EXPECT_EQ(upload(bookId), "later");
  EXPECT_EQ(progress.uploadStage(), BookUploadStage::attachments);
  // Ten in all less the four waiting makes 6, and the refused uploads add nothing.
  EXPECT_EQ(progress.uploadFilesDone(), 6);
  EXPECT_EQ(progress.uploadFileTotal(), 10);

  for (const TxFile& file : files) server.refuseObject(file.id, 0, "");
  EXPECT_EQ(upload(bookId), std::nullopt);
  // The second run starts from 6 again and counts each of the four stored files, ending at 10.
  EXPECT_EQ(progress.uploadFilesDone(), 10);
  EXPECT_EQ(progress.uploadFileTotal(), 10);
  for (const TxFile& file : files) EXPECT_FALSE(queued(bookId, file.id));
}

TEST_F(CloudFilesTest, QueuedUploadsFollowTheBookToAFreshId) {
  const std::string bookId = publishedBook();
  const TxFile file = saved(bookId, Bytes(8, 9));
  server.refuseObject(file.id, 503, "later");
  post(bookId, {file});
  ASSERT_TRUE(queued(bookId, file.id));

  RekeyOptions options;
  options.waitForRound = false;
  const std::optional<std::string> fresh = resultOf(state->rekeys().rekeyLoadedBook(bookId, options));
  ASSERT_TRUE(fresh);
  // The queue is checked after both steps, the new id and the carrying over; the entry must then
  // stand under the new id alone.
  runToEnd(state->transfers().carryCloudWork(bookId, *fresh));

  EXPECT_FALSE(queued(bookId, file.id));
  EXPECT_TRUE(queued(*fresh, file.id));
}

TEST_F(CloudFilesTest, AnErasedFileGoesHereFromTheQueueAndFromTheServer) {
  const std::string bookId = publishedBook();
  const TxFile stored = saved(bookId, Bytes(8, 3));
  const TxFile waiting = saved(bookId, Bytes(8, 5));
  server.refuseObject(waiting.id, 503, "later");
  post(bookId, {stored, waiting});
  // Leaves the two cases wanted: one file stored on the server, the other only queued, both with
  // bytes on this device.
  EXPECT_EQ(upload(bookId), "later");
  ASSERT_TRUE(server.object(bookId, stored.id));
  ASSERT_TRUE(queued(bookId, waiting.id));

  EXPECT_EQ(resultOf(state->cloudFiles().eraseCloudFile(bookId, stored.id)), std::nullopt);
  EXPECT_FALSE(server.object(bookId, stored.id));
  EXPECT_FALSE(state->store()->readPayload(key(bookId), bookId, stored.id, "attach"));

  // Never stored on the server: its absence there counts as erased.
  EXPECT_EQ(resultOf(state->cloudFiles().eraseCloudFile(bookId, waiting.id)), std::nullopt);
  EXPECT_FALSE(queued(bookId, waiting.id));
  EXPECT_FALSE(state->store()->readPayload(key(bookId), bookId, waiting.id, "attach"));
}

// The book changes while the download of one of its files is under way.
class MovedDuringDownload : public CloudFilesTest, public ::testing::WithParamInterface<bool> {};

// Runs once with the book moved to a fresh id and once with it turned local. In both cases the
// read must answer none and leave nothing stored.
TEST_P(MovedDuringDownload, TheDownloadIsDroppedNotStored) {
  const bool toFreshId = GetParam();
  const std::string bookId = publishedBook();
  const TxFile file = saved(bookId, Bytes(8, 4));
  post(bookId, {file});
  EXPECT_EQ(upload(bookId), std::nullopt);
  // With the local bytes gone, the read below has to go to the server.
  runToEnd(state->ledger().dropTxFiles(bookId, {file}));

  // Long enough for the book to be changed before the object arrives.
  server.delayObjects(std::chrono::milliseconds(1500));
  // The outer optional tells whether the read ended at all, the inner one whether it brought
  // bytes.
  std::optional<std::optional<Bytes>> read;
  const Pending download = Pending::start([&]() -> QCoro::Task<> {
    read = co_await state->ledger().readTxFileBytes(bookId, file.id);
  });
  std::string nowId = bookId;
  if (toFreshId) {
    RekeyOptions options;
    options.waitForRound = false;
    const std::optional<std::string> fresh = resultOf(state->rekeys().rekeyLoadedBook(bookId, options));
    ASSERT_TRUE(fresh);
    nowId = *fresh;
  } else {
    BookUpdate local;
    local.mode = BookMode::local;
    state->catalog().updateBook(bookId, local);
  }
  // Had the download ended before the move, the checks below would not test what they are meant
  // to.
  ASSERT_FALSE(download.isDone()) << "the move must happen while the download runs";
  runToEnd(download.settled());

  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::nullopt);
  // After a move to a fresh id both ids are searched; for the local case they are the same.
  for (const std::string& id : {bookId, nowId}) {
    const std::vector<std::string> stored = state->store()->payloadIds(id, "attach");
    EXPECT_EQ(std::count(stored.begin(), stored.end(), file.id), 0) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(FreshIdOrLocal, MovedDuringDownload, ::testing::Bool());

}  // namespace
}  // namespace voma
