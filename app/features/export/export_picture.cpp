/*
 * Decides from the leading bytes whether a picture can be stored unchanged; otherwise it asks the
 * decoder for the format and re-encodes the listed ones as PNG. An empty result at any step tells
 * the caller to treat the file as something other than a picture.
 */
#include "features/export/export_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <array>
#include <string_view>

namespace voma {
namespace {

// The formats stored as they are, by their leading bytes.
std::optional<std::string> keptExtension(const std::string& bytes) {
  const std::string_view head(bytes);
  if (head.starts_with("\x89PNG\r\n\x1a\n")) return "png";
  if (head.starts_with("\xFF\xD8\xFF")) return "jpeg";
  if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "gif";
  return std::nullopt;
}

// The decoders' format names that are turned into PNG; heic, heif and avif are not
// among them even where a plugin for them is installed.
bool converted(const QByteArray& format) {
  static constexpr std::array<std::string_view, 12> kFormats{"webp", "tiff", "tif", "psd", "exr", "bmp",
                                                             "pbm",  "pgm",  "ppm", "tga", "ico", "pvr"};
  for (std::string_view each : kFormats) {
    // The match is exact, and an empty format, which the reader gives for data it does not
    // recognize, matches nothing.
    if (format == QByteArray(each.data(), static_cast<qsizetype>(each.size()))) return true;
  }
  return false;
}

}  // namespace

std::optional<XlsxImage> exportPicture(const std::string& bytes, int row) {
  // Wraps the caller's bytes without copying them, so they must stay unchanged while the reader is
  // in use.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  XlsxImage picture;
  picture.row = row;
  if (const auto extension = keptExtension(bytes)) {
    const QSize size = reader.size();
    // A known signature without a readable size ends here; conversion is not tried.
    if (!size.isValid()) return std::nullopt;
    picture.bytes = bytes;
    picture.extension = *extension;
    picture.width = size.width();
    picture.height = size.height();
    return picture;
  }
  if (!converted(reader.format())) return std::nullopt;
  // Reads a single image, so an animated WebP becomes a still picture.
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return std::nullopt;
  // The length is passed because PNG data contains zero bytes.
  picture.bytes.assign(png.constData(), static_cast<std::size_t>(png.size()));
  picture.extension = "png";
  picture.width = image.width();
  picture.height = image.height();
  return picture;
}

}  // namespace voma
