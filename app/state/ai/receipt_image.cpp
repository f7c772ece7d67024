/*
 * Turns a picked picture into bytes and a name the caller can attach or send. The name decides
 * whether decoding is tried at all; after that the content decides, since the reader detects the
 * format from the bytes. A decoded picture either keeps its own bytes, when they are already a
 * small enough JPEG, or is scaled and encoded anew. Failure to decode is no error: the input comes
 * back with changed false.
 */
#include "state/ai/receipt_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "domain/ai/ai_files.h"

namespace voma {
namespace {

bool isGif(const QString& name) { return name.toLower().endsWith(QStringLiteral(".gif")); }

bool hasJpegExtension(const QString& name) {
  const QString lower = name.toLower();
  return lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".jpeg"));
}

bool isJpegBytes(const QByteArray& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8;
}

bool needsDecoding(const QString& name) { return aiImageFile(name.toStdString()) && !isGif(name); }

// Null when no decoder takes the bytes or the picture would pass the decoding
// limit, checked from the header before any pixel is allocated.
QImage decodedUpright(const QByteArray& bytes) {
  // The reader's own limit too, for formats whose header tells no size.
  static const bool limited = [] {
    // The limit is process-wide and counted in mebibytes, here 512. The static initialiser sets it
    // once, even when several workers arrive together.
    QImageReader::setAllocationLimit(static_cast<int>(kReceiptDecodeLimitBytes / (1024 * 1024)));
    return true;
  }();
  (void)limited;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);  // the format comes from the content, not the name
  reader.setAutoTransform(true);  // the EXIF orientation applied to the pixels
  const QSize size = reader.size();
  // Widening to qint64 first keeps the product from overflowing int. 8000 x 6000 needs 192,000,000
  // bytes and passes; 20000 x 10000 needs 800,000,000 and is refused.
  if (size.isValid() && qint64(size.width()) * size.height() * 4 > kReceiptDecodeLimitBytes) return {};
  return reader.read();
}

QImage fitted(const QImage& picture) {
  const int longSide = std::max(picture.width(), picture.height());
  if (longSide <= kReceiptLongSide) return picture;
  const double factor = static_cast<double>(kReceiptLongSide) / longSide;
  // 4000 x 3000 gives a factor of 0.512 and so 2048 x 1536. The floor of 1 keeps a very thin
  // picture from rounding to an empty one.
  const auto side = [&](int length) { return std::max(1, static_cast<int>(std::lround(length * factor))); };
  return picture.scaled(side(picture.width()), side(picture.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray jpegOf(const QImage& picture) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.write(picture.convertToFormat(QImage::Format_RGB32));
  return out;
}

}  // namespace

QString receiptJpegName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A dot in first place counts as part of the stem, so ".png" becomes ".png.jpg".
  QString stem = dot > 0 ? name.left(dot) : name;
  stem = stem.trimmed();
  if (stem.isEmpty()) stem = QStringLiteral("photo");
  return stem + QStringLiteral(".jpg");
}

FittedImage fitReceiptImageSync(const QByteArray& bytes, const QString& name) {
  if (!needsDecoding(name)) return {bytes, false, name};
  const QImage picture = decodedUpright(bytes);
  if (picture.isNull()) return {bytes, false, name};
  const int longSide = std::max(picture.width(), picture.height());
  if (isJpegBytes(bytes) && longSide <= kReceiptLongSide && bytes.size() <= kReceiptJpegKeepBytes) {
    // A JPEG named "scan.png" keeps its bytes but becomes "scan.jpg", and changed is then true for
    // the name alone.
    const QString kept = hasJpegExtension(name) ? name : receiptJpegName(name);
    return {bytes, kept != name, kept};
  }
  return {jpegOf(fitted(picture)), true, receiptJpegName(name)};
}

QFuture<FittedImage> fitReceiptImage(QByteArray bytes, QString name) {
  if (!needsDecoding(name)) return QtFuture::makeReadyFuture(FittedImage{std::move(bytes), false, std::move(name)});
  return QtConcurrent::run([bytes = std::move(bytes), name = std::move(name)] { return fitReceiptImageSync(bytes, name); });
}

}  // namespace voma
