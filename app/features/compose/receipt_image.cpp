/*
 * Shrinks and re-encodes a receipt photo, or hands the input back when there is nothing to gain or
 * no way to decode it. The synchronous function holds the whole decision: file name, decoding,
 * pass-through, scaling, encoding. The future version repeats only the name check, to spare a
 * worker thread for files that would come back unchanged.
 */
#include "features/compose/receipt_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "domain/attach/attach_kind.h"

namespace voma {
namespace {

bool isGifName(const QString& name) { return name.toLower().endsWith(QLatin1String(".gif")); }

bool hasJpegExtension(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

// Looks at the leading bytes rather than the name, so a PNG named ".jpg" is still re-encoded.
bool startsAsJpeg(const QByteArray& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Decoded upright, or null when no decoder takes the bytes or the picture would
// pass the decoding limit (checked from the header, before any pixel is allocated).
QImage decodeUpright(const QByteArray& bytes) {
  // The reader's own limit too, for formats whose header tells no size.
  static const bool limited = [] {
    // Qt takes this limit in megabytes, here 512, and applies it to every QImageReader in the
    // process; the static initializer sets it once, even with several workers.
    QImageReader::setAllocationLimit(static_cast<int>(kFitDecodeLimitBytes / (1024 * 1024)));
    return true;
  }();
  (void)limited;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // the EXIF turn goes into the pixels; the copy carries no tag
  const QSize size = reader.size();
  // Widening before the multiplication keeps large headers from overflowing int. A picture of 8000
  // by 6000 needs 192,000,000 bytes and passes; 12000 by 12000 needs 576,000,000 and is refused.
  if (size.isValid() && qint64(size.width()) * size.height() * 4 > kFitDecodeLimitBytes) return {};
  return reader.read();
}

// Keeps very narrow pictures from vanishing: at 10000 by 2 the factor is 0.2048, the short side
// rounds to 0 and is raised to 1.
int scaledSide(int side, double factor) { return std::max(1, static_cast<int>(std::lround(side * factor))); }

}  // namespace

QString jpegNameOf(const QString& name) {
  QString stem = name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) stem = name.left(dot);
  stem = stem.trimmed();
  if (stem.isEmpty()) stem = QStringLiteral("photo");
  return stem + QStringLiteral(".jpg");
}

FittedImage fitReceiptImageSync(const QByteArray& bytes, const QString& name) {
  const FittedImage unchanged{bytes, false, name};
  if (!isImageFileName(name.toStdString()) || isGifName(name)) return unchanged;
  QImage picture = decodeUpright(bytes);
  if (picture.isNull()) return unchanged;
  const int longSide = std::max(picture.width(), picture.height());
  if (startsAsJpeg(bytes) && longSide <= kFitLongSide && bytes.size() <= kFitPassThroughBytes) {
    // The bytes stay as they are, but JPEG data under another extension gets a ".jpg" name, and
    // `changed` then reports the new name alone.
    const QString kept = hasJpegExtension(name) ? name : jpegNameOf(name);
    return {bytes, kept != name, kept};
  }
  if (longSide > kFitLongSide) {
    // For 4000 by 3000 the factor is 0.512, which gives 2048 by 1536.
    const double factor = double(kFitLongSide) / longSide;
    picture = picture.scaled(scaledSide(picture.width(), factor), scaledSide(picture.height(), factor),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray encoded;
  QBuffer out(&encoded);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(90);
  // JPEG has no transparency, so the alpha channel is dropped before writing.
  if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
    throw std::runtime_error("The picture could not be encoded");
  }
  return {encoded, true, jpegNameOf(name)};
}

QFuture<FittedImage> fitReceiptImage(QByteArray bytes, QString name) {
  if (!isImageFileName(name.toStdString()) || isGifName(name)) {
    return QtFuture::makeReadyFuture(FittedImage{bytes, false, name});
  }
  return QtConcurrent::run(fitReceiptImageSync, std::move(bytes), std::move(name));
}

}  // namespace voma
