// Pulled covers: what is fetched, what is refused, and what stays on disk.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <filesystem>

#include "state/sync/pulled/cover_image.h"
#include "state/sync/pulled/tests/pulled_face_fixture.h"

namespace voma::tests {
namespace {

// Applies cover_put records and compares the book's cover fields with the file below documentsDir.
// Objects are served from the map in PulledFaceSync, whose fetched list shows whether one was
// asked for at all. Picture bytes are made in memory: pngOf encodes a real image, while claimedPng
// assembles a header and an end chunk with correct checksums but no pixels. Tests that need an
// earlier cover begin with holdCover, which pulls one at stamp 100, so the stamps that follow are
// to be read against 100.
Bytes bytesOf(const QByteArray& data) { return Bytes(data.begin(), data.end()); }

Bytes pngOf(int width, int height, Qt::GlobalColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytesOf(data);
}

// Bit-by-bit CRC-32 as PNG chunks carry it: the register starts as all ones and is inverted at the
// end.
std::uint32_t crc32Of(const QByteArray& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : data) {
    // Plain char may be signed. Without the cast a byte such as 0x89 would be sign-extended and
    // disturb the upper 24 bits of the register.
    crc ^= static_cast<unsigned char>(byte);
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its numbers with the highest byte first, so 13 is written as 00 00 00 0D.
void putBig(QByteArray& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((value >> shift) & 0xFF));
}

// A PNG whose header claims a picture of that size and holds next to no data.
Bytes claimedPng(std::uint32_t width, std::uint32_t height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR");
  putBig(ihdr, width);
  putBig(ihdr, height);
  // The length is passed because these bytes include zeros, at the first of which a plain C string
  // would end.
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  // The chunk length counts the data alone, 4 + 4 + 5 = 13, while the checksum also covers the
  // four letters of the type. That is why the type name sits at the front of ihdr.
  putBig(png, 13);
  png.append(ihdr);
  putBig(png, crc32Of(ihdr));
  QByteArray end("IEND");
  putBig(png, 0);
  png.append(end);
  putBig(png, crc32Of(end));
  return bytesOf(png);
}

class PulledCoverTest : public PulledFaceFixture {
 protected:
  std::string coverFile() const { return (paths.documentsDir / "book_covers" / "b1.png").string(); }

  // A failed ASSERT returns from this helper only, and the calling test carries on after it.
  void holdCover(const std::string& fileId, Qt::GlobalColor colour) {
    sync->objects[fileId] = pngOf(80, 106, colour);
    apply(Json{{"kind", "cover_put"}, {"at", 100}, {"fileId", fileId}});
    ASSERT_EQ(book().coverPath, coverFile());
    ASSERT_EQ(book().coverFileId, fileId);
  }

  QImage coverOnDisk() const { return QImage(QString::fromStdString(coverFile())); }
};

TEST_F(PulledCoverTest, APublishedCoverIsFetchedAndStoredAsPng) {
  sync->objects["c1"] = pngOf(80, 106, Qt::red);
  apply(Json{{"kind", "cover_put"}, {"at", 100}, {"fileId", "c1"}});
  EXPECT_EQ(sync->fetched, std::vector<std::string>{"c1"});
  EXPECT_EQ(book().coverAt, 100);
  EXPECT_FALSE(book().coverWant);
  EXPECT_EQ(QImageReader(QString::fromStdString(coverFile())).format(), "png");
  EXPECT_EQ(coverOnDisk().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(PulledCoverTest, ACraftedCoverIsRefusedAndTheOldOneKept) {
  holdCover("c1", Qt::blue);
  // The 20000 x 20000 entry is just 45 bytes long (8 signature, 25 header, 12 end chunk) yet
  // claims 400 million pixels.
  const std::pair<const char*, Bytes> crafted[] = {
      {"not a picture", bytesOf("<svg onload=alert(1)>")},
      {"20000 x 20000", claimedPng(20000, 20000)},
      {"empty", Bytes{}},
  };
  std::int64_t at = 200;
  for (const auto& [what, bytes] : crafted) {
    sync->objects["c2"] = bytes;
    // The stamps 200, 201 and 202 all beat the held 100, so it is the bytes that get each record
    // refused and not its age.
    apply(Json{{"kind", "cover_put"}, {"at", at++}, {"fileId", "c2"}});
    EXPECT_EQ(book().coverFileId, "c1") << what;
    EXPECT_FALSE(book().coverWant) << what << ": a refused object is not wanted again";
    EXPECT_EQ(coverOnDisk().pixelColor(5, 5), QColor(Qt::blue)) << what;
  }
}

TEST_F(PulledCoverTest, AnObjectIdThatIsNoWireIdIsNeverFetched) {
  holdCover("c1", Qt::blue);
  sync->fetched.clear();
  // Stamp 300 would win over the held cover, so only the form of the id, with its slashes, dots or
  // space, keeps these from being fetched.
  for (const char* id : {"../../etc/passwd", "c 1", "c/1"}) {
    apply(Json{{"kind", "cover_put"}, {"at", 300}, {"fileId", id}});
    EXPECT_EQ(book().coverFileId, "c1") << id;
  }
  EXPECT_TRUE(sync->fetched.empty());
}

TEST_F(PulledCoverTest, TheSameObjectOnDiskIsNotFetchedAgain) {
  holdCover("c1", Qt::blue);
  sync->fetched.clear();
  // A leftover wish for another object is planted to show that a record naming the cover already
  // on disk clears it. The stamp still moves from 100 to 150 although nothing is fetched.
  book().coverWant = "c-stale";
  apply(Json{{"kind", "cover_put"}, {"at", 150}, {"fileId", "c1"}});
  EXPECT_TRUE(sync->fetched.empty());
  EXPECT_FALSE(book().coverWant);
  EXPECT_EQ(book().coverAt, 150);
}

TEST_F(PulledCoverTest, ARemovedCoverDeletesTheFileAndAnOlderRecordChangesNothing) {
  holdCover("c1", Qt::blue);
  // A null fileId means the cover was removed. Stamp 50 is older than the held 100, so this
  // removal has no effect.
  apply(Json{{"kind", "cover_put"}, {"at", 50}, {"fileId", nullptr}});
  EXPECT_TRUE(std::filesystem::exists(coverFile())) << "an older record";
  protect({"cover"});
  // Stamp 400 would win, but the protected key "cover" holds it back. The identical record goes
  // through below once the protection is lifted.
  apply(Json{{"kind", "cover_put"}, {"at", 400}, {"fileId", nullptr}});
  EXPECT_TRUE(std::filesystem::exists(coverFile())) << "a local cover change waits";
  protect({});
  apply(Json{{"kind", "cover_put"}, {"at", 400}, {"fileId", nullptr}});
  EXPECT_FALSE(std::filesystem::exists(coverFile()));
  EXPECT_FALSE(book().coverPath);
  EXPECT_FALSE(book().coverFileId);
  EXPECT_EQ(book().coverAt, 400);
}

TEST(CoverPng, OnlyPicturesWithinTheCapPass) {
  // The cap is inclusive: a side of exactly kFetchedCoverSideCap passes and one pixel more fails,
  // even with a height of 4.
  EXPECT_TRUE(coverPngFrom(pngOf(kFetchedCoverSideCap, 4, Qt::green)));
  EXPECT_FALSE(coverPngFrom(pngOf(kFetchedCoverSideCap + 1, 4, Qt::green)));
  EXPECT_FALSE(coverPngFrom(claimedPng(20000, 20000)));
  EXPECT_FALSE(coverPngFrom(claimedPng(0, 0)));
}

}  // namespace
}  // namespace voma::tests
