// Attachment files and the cover picture travel between two application states
// through the loopback server, carried by the rounds the program runs.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "domain/vault/book_cover.h"
#include "state/sync/sync_scheduler.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

std::optional<Bytes> fileBytes(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing path or an unreadable file both give a null image, which never equals a painted
// picture, so a lost cover fails the comparison instead of crashing the test. The format is forced
// to ARGB32 because QImage equality also depends on the pixel format, and a loaded PNG may come
// back in another one.
QImage pictureOf(const std::optional<std::string>& path) {
  return path ? QImage(QString::fromStdString(*path)).convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The int parameter picks the account key protocol and goes straight to TwoDevices, so a fresh
// pair of devices is built for each test and each protocol.
class FilesBetweenDevicesTest : public ::testing::TestWithParam<int> {
 protected:
  FilesBetweenDevicesTest() : two(GetParam()) {}

  // The pin is static state that would outlive the fixture, so it is released here before another
  // test runs.
  void TearDown() override { Clock::pin(std::nullopt); }

  // Sets a small two-coloured picture as the book's cover on the device, as the
  // book drawer stores a cropped picture.
  static QImage setCover(TestDevice& device, const std::string& bookId, const QTemporaryDir& scratch) {
    // The stripe at row 10 of 53 makes the picture uneven: flipped vertically, it would land on
    // row 42 and no longer compare equal. PNG is lossless, so the tests can compare exact pixels
    // after the trip.
    QImage picture(40, 53, QImage::Format_ARGB32);
    picture.fill(QColor(20, 120, 200));
    for (int x = 0; x < 40; ++x) picture.setPixelColor(x, 10, QColor(250, 200, 0));
    const QString source = scratch.filePath("cropped.png");
    EXPECT_TRUE(picture.save(source, "PNG"));
    AppState& s = device.state();
    const std::optional<std::string> stored = saveBookCover(s.store()->coversDir(), source.toStdString(), bookId);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(stored);
    // The stored path goes into the book before its cover is committed, and the flush comes last,
    // so a caller can run a round straight away.
    s.catalog().updateBook(bookId, {.coverPath = stored});
    runToEnd(s.catalog().commitBookCover(bookId));
    device.flush();
    return picture;
  }

  TwoDevices two;
  QTemporaryDir scratch;
};

TEST_P(FilesBetweenDevicesTest, AnAttachmentPostedOnOneDeviceOpensOnTheOtherWithTheSameBytes) {
  const std::string bookId = two.sharedBook();
  AppState& a = two.a.state();
  // The zero in the middle and the 255 would expose any step that treats the content as text or
  // stops at a terminator.
  const Bytes bytes{'%', 'P', 'D', 'F', 0, 7, 7, 255, 1};
  // The file is saved before any transaction refers to it. The returned record ties the two
  // together: it goes into the extras, and its id names the object on the server.
  const std::optional<TxFile> file = resultOf(a.ledger().saveTxFile(bookId, bytes, "application/pdf", "bill.pdf"));
  ASSERT_TRUE(file);
  TxExtras extras;
  extras.note = "with a bill";
  extras.files = {*file};
  ASSERT_EQ(a.ledger().addTx(a.accountsOf(bookId).front().id, 900, std::nullopt, Clock::now(), TxType::expense, extras),
            PostTxResult::posted);
  two.a.flush();
  ASSERT_FALSE(two.a.coordination().uploadsOf(bookId).empty()) << "posting queued the file";

  // An empty status means the round met no failure; a failed one names its cause, as with
  // "cover_read" further down.
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  EXPECT_TRUE(two.a.coordination().uploadsOf(bookId).empty()) << "the round stored the file";
  ASSERT_TRUE(two.server.object(bookId, file->id));
  EXPECT_NE(*two.server.object(bookId, file->id), bytes) << "the server holds it sealed";

  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  AppState& b = two.b.state();
  // B's copy is looked up by its note, the one text this test gave the entry.
  const auto posted = std::find_if(b.transactions.begin(), b.transactions.end(),
                                   [](const Tx& tx) { return tx.note == "with a bill"; });
  ASSERT_NE(posted, b.transactions.end());
  ASSERT_EQ(posted->files.size(), 1u);
  // Copied out, so the reads below don't depend on the entry staying in place in the list.
  const TxFile meta = posted->files.front();
  EXPECT_EQ(meta.name, "bill.pdf");
  // As the entry's detail page opens it: by the entry's own file record.
  EXPECT_EQ(resultOf(b.ledger().readTxFileBytes(bookId, meta.id, meta)), bytes);

  // The fault is set only after the first read, so the second can't get its bytes from the server.
  two.server.setFault(test::SyncFault::emptyUnavailable);
  EXPECT_EQ(resultOf(b.ledger().readTxFileBytes(bookId, meta.id, meta)), bytes) << "opened once, it is kept on B";
  two.server.setFault(test::SyncFault::none);
}

TEST_P(FilesBetweenDevicesTest, ACoverSetOnOneDeviceShowsOnTheOther) {
  const std::string bookId = two.sharedBook();
  const QImage picture = setCover(two.a, bookId, scratch);

  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const Book onA = *two.a.state().bookById(bookId);
  ASSERT_TRUE(onA.coverFileId) << "the round published the cover";
  ASSERT_TRUE(two.server.object(bookId, *onA.coverFileId));

  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const Book onB = *two.b.state().bookById(bookId);
  EXPECT_EQ(onB.coverFileId, onA.coverFileId);
  EXPECT_FALSE(onB.coverWant);
  EXPECT_EQ(pictureOf(onB.coverPath), picture.convertToFormat(QImage::Format_ARGB32));
  // Checked before the paths are dereferenced and compared below.
  ASSERT_TRUE(onB.coverPath);
  EXPECT_NE(*onB.coverPath, *onA.coverPath) << "B keeps the picture in its own covers folder";
}

TEST_P(FilesBetweenDevicesTest, ACoverThatCouldNotBeFetchedIsFetchedByALaterRound) {
  const std::string bookId = two.sharedBook();
  const QImage picture = setCover(two.a, bookId, scratch);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const std::optional<std::string> published = two.a.state().bookById(bookId)->coverFileId;
  ASSERT_TRUE(published);

  // Only object fetches are refused, so B's round still brings in the book's record and with it
  // the id of the cover it lacks.
  two.server.refuseObjectFetches(503);
  EXPECT_EQ(two.b.round(bookId).status, "cover_read");
  // The wanted id is what carries the unfinished fetch over to a later round. It is held in
  // coverWant until the picture is in, then cleared.
  const Book waiting = *two.b.state().bookById(bookId);
  EXPECT_EQ(waiting.coverWant, published) << "the cover is still wanted";
  EXPECT_FALSE(std::filesystem::exists(*bookCoverPath(two.b.state().store()->coversDir(), bookId)));
  const std::optional<SyncFailNotice> notice = two.b.coordination().scheduler()->failOf(bookId);
  ASSERT_TRUE(notice);
  EXPECT_NE(std::find(notice->keys.begin(), notice->keys.end(), "cover"), notice->keys.end());

  two.server.refuseObjectFetches(0);
  // A tick round: nothing queued, so it only pulls and looks after the cover.
  EXPECT_EQ(two.b.round(bookId, false, true).status, std::nullopt);
  const Book fetched = *two.b.state().bookById(bookId);
  EXPECT_EQ(fetched.coverFileId, published);
  EXPECT_FALSE(fetched.coverWant);
  EXPECT_EQ(pictureOf(fetched.coverPath), picture.convertToFormat(QImage::Format_ARGB32));
  EXPECT_FALSE(two.b.coordination().scheduler()->failOf(bookId)) << "the failure is settled";
}

// Runs each test above once per account key protocol, with the protocol's name in the test's name.
INSTANTIATE_TEST_SUITE_P(AccountKeys, FilesBetweenDevicesTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
