/*
 * Turns downloaded bytes into a PNG by decoding the picture and encoding its pixels anew, so the
 * sender's original bytes are not passed on; failure at any step gives none.
 */
#include "state/sync/pulled/cover_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace voma {

std::optional<std::string> coverPngFrom(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer input(&data);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input);
  // Reads the size without decoding the pixels, so an oversized picture is turned away before
  // memory is spent on it. A side of 2048 passes, 2049 does not.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  if (size.width() > kFetchedCoverSideCap || size.height() > kFetchedCoverSideCap) return std::nullopt;
  const QImage image = reader.read();
  // A decoder may still disagree with its own header: the cap holds for what it gave.
  if (image.isNull() || image.width() > kFetchedCoverSideCap || image.height() > kFetchedCoverSideCap) {
    return std::nullopt;
  }
  QByteArray png;
  QBuffer output(&png);
  output.open(QIODevice::WriteOnly);
  if (!QImageWriter(&output, "png").write(image)) return std::nullopt;
  return png.toStdString();
}

}  // namespace voma
