// Pictures of exported workbooks are judged by their bytes: PNG, JPEG and GIF are
// kept as they are, WebP and BMP become PNG, anything the decoders do not know
// (HEIC among them) gives none.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "features/book/tests/gui_state_fixture.h"
#include "features/export/export_picture.h"

namespace voma::tests {
namespace {

// Encodes a plain picture of the given size. A format Qt cannot write fails here by name, not
// later as a puzzling mismatch.
std::string encoded(const char* format, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes.toStdString();
}

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);
// The length is given because the bytes contain zeros, and the literal is split so that the f is
// not read as part of the hex escape.
const std::string kHeic("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic", 24);

class ExportPictureTest : public GuiStateFixture {};

TEST_F(ExportPictureTest, KeptConvertedOrRefusedByTheBytes) {
  struct Row {
    std::string bytes;
    std::optional<std::string> extension;  // none: no picture
    bool keepsBytes;
    int width, height;
  };
  const std::string png = encoded("PNG", 3, 2), jpeg = encoded("JPEG", 5, 4);
  // The sizes differ from row to row, and all but the GIF's have unequal sides, so swapped width
  // and height would show. The last row keeps 12 bytes of a PNG: the signature is whole, but that
  // alone must not count as a picture.
  const Row rows[] = {{png, "png", true, 3, 2},
                      {jpeg, "jpeg", true, 5, 4},
                      {kGif, "gif", true, 1, 1},
                      {encoded("WEBP", 6, 7), "png", false, 6, 7},
                      {encoded("BMP", 8, 9), "png", false, 8, 9},
                      {kHeic, std::nullopt, false, 0, 0},
                      {"not a picture at all", std::nullopt, false, 0, 0},
                      {png.substr(0, 12), std::nullopt, false, 0, 0}};
  for (const Row& row : rows) {
    const std::optional<XlsxImage> picture = exportPicture(row.bytes, 4);
    // Fatal, because the checks below dereference both optionals.
    ASSERT_EQ(picture.has_value(), row.extension.has_value()) << row.bytes.substr(0, 8);
    if (!picture) continue;
    EXPECT_EQ(picture->extension, *row.extension);
    // The row number passed in must come back unchanged.
    EXPECT_EQ(picture->row, 4);
    EXPECT_EQ(picture->width, row.width);
    EXPECT_EQ(picture->height, row.height);
    if (row.keepsBytes) {
      EXPECT_EQ(picture->bytes, row.bytes);
    } else {
      // A converted picture is checked by its signature and size, since the encoder's exact bytes
      // are not fixed.
      EXPECT_EQ(picture->bytes.substr(0, 4), "\x89PNG");
    }
  }
}

}  // namespace
}  // namespace voma::tests
