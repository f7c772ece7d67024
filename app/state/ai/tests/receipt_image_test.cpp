#include "state/ai/receipt_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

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
    static int argc = 1;
    static char name[] = "voma_state_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
};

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
  for (const auto& row : rows) {
    const FittedImage out = fitReceiptImageSync(row.bytes, QString::fromLatin1(row.name));
    EXPECT_EQ(out.bytes, row.bytes) << row.name;
    EXPECT_EQ(out.changed, row.changed) << row.name;
    EXPECT_EQ(out.name, QString::fromLatin1(row.outName)) << row.name;
  }
}

TEST_F(ReceiptImage, JpegNames) {
  const struct {
    const char* name;
    const char* jpeg;
  } rows[] = {{"IMG_2041.PNG", "IMG_2041.jpg"}, {"scan", "scan.jpg"}, {".png", ".png.jpg"}, {"  .webp", "photo.jpg"}};
  for (const auto& row : rows) EXPECT_EQ(receiptJpegName(QString::fromLatin1(row.name)), QString::fromLatin1(row.jpeg));
}

}  // namespace
}  // namespace voma
