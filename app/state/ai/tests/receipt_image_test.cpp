/*
 * Checks what fitReceiptImage, fitReceiptImageSync and receiptJpegName give back for pictures
 * built in memory. The fitting tests pass encoded pictures or raw bytes in with a file name and
 * compare the returned bytes, name and changed flag. Output pictures are read back with Qt, so
 * their size and format come from the encoded bytes themselves. The fixture just makes sure that a
 * Qt application object exists.
 */
#include "state/ai/receipt_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

namespace voma {
namespace {

QByteArray encoded(QSize size, const char* format, int quality = -1) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(0x30, 0x90, 0xC0));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format, quality);
  return out;
}

QSize sizeOf(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), "jpeg");
  return reader.size();
}

class ReceiptImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static. Qt allows one instance, hence the check below.
    static int argc = 1;
    static char name[] = "voma_state_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

// The long side is brought to 2048 and the other follows in proportion: 3000 * 2048 / 4000 = 1536.
// For 5000x2 the short side would be 0.8 and must come out as 1, not 0. The 1800x1200 PNG keeps
// its size yet counts as changed, since it becomes a JPEG.
TEST_F(ReceiptImage, LargePicturesAreFittedToTheLongSide) {
  const struct {
    QSize input;
    const char* name;
    QSize output;
    const char* outName;
  } rows[] = {
      {{4000, 3000}, "IMG_2041.PNG", {2048, 1536}, "IMG_2041.jpg"},
      {{3024, 4032}, "scan.jpeg", {1536, 2048}, "scan.jpg"},
      {{5000, 2}, "strip.webp", {2048, 1}, "strip.jpg"},
      {{1800, 1200}, "small.png", {1800, 1200}, "small.jpg"},
  };
  for (const auto& row : rows) {
    const QByteArray input = encoded(row.input, QString::fromLatin1(row.name).endsWith(".jpeg") ? "JPG" : "PNG");
    const FittedImage out = fitReceiptImage(input, QString::fromLatin1(row.name)).result();
    EXPECT_TRUE(out.changed) << row.name;
    EXPECT_EQ(out.name, QString::fromLatin1(row.outName));
    EXPECT_EQ(sizeOf(out.bytes), row.output) << row.name;
  }
}

TEST_F(ReceiptImage, SmallJpegsAndOtherFilesPassUnchanged) {
  const QByteArray jpeg = encoded({1600, 1200}, "JPG", 80);
  ASSERT_LE(jpeg.size(), kReceiptJpegKeepBytes);
  const struct {
    QByteArray bytes;
    const char* name;
    bool changed;
    const char* outName;
  } rows[] = {
      {jpeg, "receipt.JPEG", false, "receipt.JPEG"},
      {jpeg, "receipt.png", true, "receipt.jpg"},  // a JPEG under another name keeps its bytes
      {encoded({3000, 3000}, "PNG"), "anim.gif", false, "anim.gif"},
      {QByteArray("not a picture"), "broken.png", false, "broken.png"},
      {QByteArray("%PDF-1.7"), "bill.pdf", false, "bill.pdf"},
  };
  // The bytes must match the input in every row, also where changed is true: there the flag
  // reports the new name alone. The .gif row holds a 3000x3000 PNG and still passes through.
  for (const auto& row : rows) {
    const FittedImage out = fitReceiptImageSync(row.bytes, QString::fromLatin1(row.name));
    EXPECT_EQ(out.bytes, row.bytes) << row.name;
    EXPECT_EQ(out.changed, row.changed) << row.name;
    EXPECT_EQ(out.name, QString::fromLatin1(row.outName)) << row.name;
  }
}

// A leading dot does not start an extension, so .png gains .jpg at its end, while a blank stem
// falls back to photo.
TEST_F(ReceiptImage, JpegNames) {
  const struct {
    const char* name;
    const char* jpeg;
  } rows[] = {{"IMG_2041.PNG", "IMG_2041.jpg"}, {"scan", "scan.jpg"}, {".png", ".png.jpg"}, {"  .webp", "photo.jpg"}};
  for (const auto& row : rows) EXPECT_EQ(receiptJpegName(QString::fromLatin1(row.name)), QString::fromLatin1(row.jpeg));
}


QByteArray encodedPicture(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format, 90);
  return bytes;
}

QByteArray pictureOf(int width, int height, const char* format) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  return encodedPicture(picture, format);
}

// Trailing bytes after the end-of-image marker: the same picture, any length.
QByteArray paddedTo(QByteArray bytes, qsizetype size) {
  bytes.append(size - bytes.size(), '\0');
  return bytes;
}

QByteArray formatOf(QByteArray bytes) {
  QBuffer buffer(&bytes);
  return QImageReader(&buffer).format();
}

quint32 crc32Of(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // The mask 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is applied just when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Decodes the whole picture, unlike sizeOf, so bytes that fail to load give 0x0.
QSize decodedSize(const QByteArray& bytes) {
  QImage picture;
  picture.loadFromData(bytes);
  return picture.size();
}

TEST_F(ReceiptImage, WorkedSizesAndLimits) {
  // 2048 is exactly the long-side limit, so the padded rows differ in byte count alone: at the
  // limit the input comes back, one byte more forces a new encoding at the same 2048x1000.
  const QByteArray smallJpeg = pictureOf(2048, 1000, "JPEG");
  ASSERT_LT(smallJpeg.size(), kReceiptJpegKeepBytes);
  // For 2049x1000 the short side is 999.5 before rounding and comes out as 1000. The heic literal
  // is split so that the f of ftyp is not read as part of the hex escape.
  const struct {
    const char* what;
    QByteArray bytes;
    QString name;
    bool changed;
    QString outName;
    QSize outSize;  // empty: the input bytes come back
  } rows[] = {
      {"4000x3000", pictureOf(4000, 3000, "JPEG"), "a.jpg", true, "a.jpg", {2048, 1536}},
      {"3024x4032", pictureOf(3024, 4032, "JPEG"), "b.JPEG", true, "b.jpg", {1536, 2048}},
      {"5000x2", pictureOf(5000, 2, "PNG"), "strip.png", true, "strip.jpg", {2048, 1}},
      {"small png", pictureOf(1800, 1200, "PNG"), "IMG_2041.PNG", true, "IMG_2041.jpg", {1800, 1200}},
      {"small jpeg", paddedTo(pictureOf(1600, 1200, "JPEG"), 900'000), "c.jpeg", false, "c.jpeg", {}},
      {"at the byte limit", paddedTo(smallJpeg, kReceiptJpegKeepBytes), "d.jpg", false, "d.jpg", {}},
      {"one byte over", paddedTo(smallJpeg, kReceiptJpegKeepBytes + 1), "e.jpg", true, "e.jpg", {2048, 1000}},
      {"2049 wide", pictureOf(2049, 1000, "JPEG"), "f.jpg", true, "f.jpg", {2048, 1000}},
      {"jpeg named png", smallJpeg, "g.PNG", true, "g.jpg", {}},
      {"not a picture", QByteArray("hello, not a jpeg"), "h.jpg", false, "h.jpg", {}},
      {"heic", QByteArray("\0\0\0\x18" "ftypheic", 12), "i.heic", false, "i.heic", {}},
      {"gif", pictureOf(3000, 3000, "PNG"), "j.gif", false, "j.gif", {}},
      {"text", QByteArray("a,b\n"), "k.txt", false, "k.txt", {}},
  };
  for (const auto& row : rows) {
    const FittedImage fitted = fitReceiptImageSync(row.bytes, row.name);
    EXPECT_EQ(fitted.changed, row.changed) << row.what;
    EXPECT_EQ(fitted.name, row.outName) << row.what;
    // A default QSize is -1x-1 and counts as empty. The JPEG named png relies on this too: changed
    // is true there, but the bytes must be the input's.
    if (row.outSize.isEmpty()) {
      EXPECT_EQ(fitted.bytes, row.bytes) << row.what;
    } else {
      EXPECT_EQ(decodedSize(fitted.bytes), row.outSize) << row.what;
      EXPECT_EQ(formatOf(fitted.bytes), "jpeg") << row.what;
    }
  }
}

// An APP1 segment that says "turn a quarter clockwise" (orientation 6).
QByteArray withQuarterTurn(const QByteArray& jpeg) {
  QByteArray exif("Exif\0\0", 6);
  // MM selects big-endian order for what follows, and the 8 is the offset of the first directory,
  // counted from MM.
  exif += QByteArray("MM\0*\0\0\0\x08", 8);
  exif += QByteArray("\0\x01", 2);                       // one entry
  exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);     // orientation, SHORT, count 1
  exif += QByteArray("\0\x06\0\0", 4);                   // value 6
  exif += QByteArray("\0\0\0\0", 4);                     // no next directory
  QByteArray segment("\xFF\xE1", 2);
  // The segment length counts its own two bytes but not the marker: 32 bytes of Exif data give 34.
  const quint16 length = qToBigEndian<quint16>(static_cast<quint16>(exif.size() + 2));
  segment += QByteArray(reinterpret_cast<const char*>(&length), 2) + exif;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST_F(ReceiptImage, QuarterTurnIsAppliedToThePixels) {
  // Turned, the picture is 1000x2400 and is scaled to 853x2048, as 1000 * 2048 / 2400 = 853.3. The
  // 600 red columns become the top 512 rows, so the samples at rows 20 and 2000 lie well inside
  // red and blue.
  QImage picture(2400, 1000, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < 600; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));  // the left edge is red
  }
  const FittedImage fitted = fitReceiptImageSync(withQuarterTurn(encodedPicture(picture, "JPEG")), "turned.jpg");
  ASSERT_TRUE(fitted.changed);
  QByteArray bytes = fitted.bytes;
  QBuffer buffer(&bytes);
  QImageReader raw(&buffer);
  raw.setAutoTransform(false);  // the pixels themselves stand upright, whatever a tag would say
  const QImage upright = raw.read();
  EXPECT_EQ(upright.size(), QSize(853, 2048));
  // A clockwise quarter turn brings the left edge to the top.
  EXPECT_GT(qRed(upright.pixel(400, 20)), 200);
  EXPECT_GT(qBlue(upright.pixel(400, 2000)), 200);
  // No turn may remain in the output's tag, or a viewer would rotate the upright pixels again.
  EXPECT_EQ(raw.transformation(), QImageIOHandler::TransformationNone);
}

// A valid PNG header that claims 30000 x 30000 pixels: refused before anything
// is allocated for its pixels, so the input comes back as it was.
TEST_F(ReceiptImage, HugePictureIsRefusedWithoutDecoding) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr("IHDR", 4);
  const quint32 side = qToBigEndian<quint32>(30000);
  ihdr += QByteArray(reinterpret_cast<const char*>(&side), 4) + QByteArray(reinterpret_cast<const char*>(&side), 4);
  ihdr += QByteArray("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  // 13 counts the IHDR data alone, 4 + 4 + 5 bytes, while the checksum below also covers the four
  // type letters.
  const quint32 length = qToBigEndian<quint32>(13);
  const quint32 crc = qToBigEndian<quint32>(crc32Of(ihdr));
  png += QByteArray(reinterpret_cast<const char*>(&length), 4) + ihdr + QByteArray(reinterpret_cast<const char*>(&crc), 4);
  png += QByteArray(64, '\0');  // no pixel data follows
  const FittedImage fitted = fitReceiptImageSync(png, "huge.png");
  EXPECT_FALSE(fitted.changed);
  EXPECT_EQ(fitted.bytes, png);
  EXPECT_EQ(fitted.name, "huge.png");
}

// Bounds the refusal from the other side: 48 million pixels must still be fitted, while the 900
// million of the test above are turned down.
TEST_F(ReceiptImage, Forty8MegapixelPhotoStillFits) {
  const FittedImage fitted = fitReceiptImageSync(pictureOf(8000, 6000, "JPEG"), "big.jpg");
  EXPECT_TRUE(fitted.changed);
  EXPECT_EQ(decodedSize(fitted.bytes), QSize(2048, 1536));
}

}  // namespace
}  // namespace voma
