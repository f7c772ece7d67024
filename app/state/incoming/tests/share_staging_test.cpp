// Staging a queue batch for an editor, on real files in a temporary folder: the
// kinds and sizes an attachment may have, and the smaller private copy of a
// large picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <fstream>
#include <sys/stat.h>

#include "domain/platform/private_share_copy.h"
#include "state/incoming/share_staging.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_test_app.h"

namespace voma {
namespace {

namespace fs = std::filesystem;
using tests::resultOf;

// Stages real files through stageSharePaths and checks the ShareBatch that comes back: its pieces,
// and the tooLarge and unreadable flags raised for files left out. The fixture writes sources
// below "queue" and passes "tmp" as the folder for private copies, so a test can tell an original
// from a copy. Both lie in a temporary folder that is new for each test and removed with the
// fixture. The tests go from size and kind, over a bad path among good ones, to the scaled JPEG
// copy and its cleaned name.
constexpr std::int64_t kMiB = 1024 * 1024;

class ShareStagingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tests::ensureStateTestApp();
  }
  // A file of the given size; a sparse one when it holds no picture.
  std::string file(const std::string& name, std::int64_t size, const QByteArray& head = {}) const {
    const fs::path path = fs::path(dir.path().toStdString()) / "queue" / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(head.constData(), head.size());
    out.close();
    // Growing the file pads it with zero bytes after the head; the max keeps a size smaller than
    // the head from cutting a picture short.
    fs::resize_file(path, static_cast<std::uintmax_t>(std::max<std::int64_t>(size, head.size())));
    return path.string();
  }
  // A single flat colour compresses to very little, so a test that needs a big picture file has to
  // pad it through file().
  static QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }
  ShareBatch stage(const std::vector<std::string>& paths, std::map<std::string, std::string> names = {}) const {
    fs::create_directories(fs::path(dir.path().toStdString()) / "tmp");
    return resultOf(stageSharePaths(paths, std::move(names), fs::path(dir.path().toStdString()) / "tmp"));
  }
  QTemporaryDir dir;
};

TEST_F(ShareStagingTest, EachFileIsCheckedAgainstTheAttachmentRules) {
  // The .pdf rows stand on both sides of the limit: exactly 8 MiB is still a piece, 9 MiB is too
  // large. A refused kind and an empty file raise unreadable instead, and the upper-case extension
  // shows that case does not matter.
  const struct {
    std::string name;
    std::int64_t size;
    bool piece;
    bool tooLarge;
    bool unreadable;
  } rows[] = {
      {"empty.pdf", 0, false, false, true},
      {"notes.exe", 10, false, false, true},
      {"limit.pdf", 8 * kMiB, true, false, false},
      {"big.pdf", 9 * kMiB, false, true, false},
      {"photo.jpg", 30 * kMiB, false, true, false},  // over 24 MiB: never read
      {"sheet.XLSX", 100, true, false, false},
  };
  for (const auto& row : rows) {
    const std::string path = file(row.name, row.size);
    const ShareBatch batch = stage({path});
    EXPECT_EQ(batch.pieces.size(), row.piece ? 1u : 0u) << row.name;
    EXPECT_EQ(batch.tooLarge, row.tooLarge) << row.name;
    EXPECT_EQ(batch.unreadable, row.unreadable) << row.name;
    if (row.piece) {
      // Path and source are both the queue file here: what already fits is handed over without a
      // copy.
      EXPECT_EQ(batch.pieces[0], (ShareItem{row.name, path, row.size, path})) << row.name;
    }
  }
}

TEST_F(ShareStagingTest, AFailingFileAffectsOnlyItself) {
  const std::string good = file("a.txt", 3);
  const std::string missing = (fs::path(dir.path().toStdString()) / "queue" / "gone.txt").string();
  const std::string query = file("scan.pdf?x=1", 5);
  const std::string named = file("1-0-x.bin", 4);
  const ShareBatch batch = stage({good, missing, query, named}, {{named, "Invoice.pdf"}});
  EXPECT_TRUE(batch.unreadable);
  // An assertion, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(batch.pieces.size(), 3u);
  EXPECT_EQ(batch.pieces[0].name, "a.txt");
  EXPECT_EQ(batch.pieces[1].name, "scan.pdf") << "cut before the query";
  EXPECT_EQ(batch.pieces[2].name, "Invoice.pdf") << "the stored display name decides the kind";
}

TEST_F(ShareStagingTest, ALargePictureBecomesASmallerPrivateCopy) {
  // A real picture followed by padding: 10 MiB on disk, decodable, 3000 pixels wide.
  const std::string path = file("big.png", 10 * kMiB, png(3000, 1500));
  const ShareBatch batch = stage({path}, {{path, "Holiday receipt.png"}});
  ASSERT_EQ(batch.pieces.size(), 1u);
  EXPECT_FALSE(batch.tooLarge || batch.unreadable);
  const ShareItem& piece = batch.pieces[0];
  EXPECT_EQ(piece.name, "Holiday receipt.jpg");
  EXPECT_EQ(piece.source, std::optional<std::string>(path));
  const fs::path copy(piece.path);
  EXPECT_TRUE(isShareCopy(copy, fs::path(dir.path().toStdString()) / "tmp"));
  EXPECT_TRUE(copy.filename().string().ends_with("-Holiday receipt.jpg"));
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(copy)), piece.size);
  EXPECT_LT(piece.size, 8 * kMiB);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "nobody else reads the copy";
  QImageReader reader(QString::fromStdString(piece.path));
  EXPECT_EQ(reader.format(), "jpeg");
  // The longer side comes down to 2048 and the shape is kept: 1500 * 2048 / 3000 = 1024.
  EXPECT_EQ(reader.size(), QSize(2048, 1024));
  EXPECT_TRUE(fs::exists(path)) << "the queue file stays";
}

TEST_F(ShareStagingTest, CopyNamesAreCleanedAndKeepTheirLastCharacters) {
  const struct {
    std::string name;
    std::string part;
  } rows[] = {
      {"a/b\\c:d.jpg", "a_b_c_d.jpg"},
      {"  ", "photo.jpg"},
      {std::string(100, 'x') + ".jpg", std::string(76, 'x') + ".jpg"},
  };
  // In the last row 104 characters shrink to 80: the front loses 24, so the extension survives. A
  // blank name falls back to a fixed one.
  for (const auto& row : rows) EXPECT_EQ(shareCopyNamePart(row.name), row.part) << row.name;
}

}  // namespace
}  // namespace voma
