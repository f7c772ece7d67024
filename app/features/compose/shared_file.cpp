/*
 * Re-encodes a staged picture as a smaller JPEG copy on a worker thread. Each check that fails
 * ends the attempt with an empty result, and the original item is left as it was. The copy is
 * written only after the encoded bytes have passed the size limits, so a rejected attempt leaves
 * no file behind.
 */
#include "features/compose/shared_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "domain/platform/private_share_copy.h"

namespace voma {
namespace {

constexpr std::int64_t kMaxShrinkSource = 24LL * 1024 * 1024;
constexpr std::int64_t kMaxAttachment = 8LL * 1024 * 1024;
constexpr int kLongestEdge = 2560;
constexpr int kJpegQuality = 82;

std::optional<SharedFile> shrinkNow(const SharedFile& item) {
  if (!mimeOfName(item.name).starts_with("image/")) return std::nullopt;
  const QString path = QString::fromStdString(item.path);
  // Measured on disk, not taken from item.size. A missing file counts as 0 bytes, passes here and
  // ends at the failed read below.
  if (QFileInfo(path).size() > kMaxShrinkSource) return std::nullopt;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Only shrinks: 5120 x 3840 becomes 2560 x 1920, while a smaller picture keeps its size.
  if (std::max(image.width(), image.height()) > kLongestEdge) {
    image = image.scaled(kLongestEdge, kLongestEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", kJpegQuality)) return std::nullopt;
  if (encoded.size() >= item.size || encoded.size() > kMaxAttachment) return std::nullopt;
  // Only the last extension is dropped: "trip.day1.png" becomes "trip.day1.jpg", and a bare ".png"
  // becomes "image.jpg".
  const QString stem = QFileInfo(QString::fromStdString(item.name)).completeBaseName();
  SharedFile smaller;
  smaller.name = (stem.isEmpty() ? QStringLiteral("image") : stem).toStdString() + ".jpg";
  try {
    smaller.path = writeShareCopy(smaller.name, encoded).string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  smaller.size = encoded.size();
  smaller.source = item.source;
  return smaller;
}

}  // namespace

QFuture<std::optional<SharedFile>> shrinkSharedImage(const SharedFile& item) {
  // The item is copied into the task, so the caller's reference need not outlive this call.
  return QtConcurrent::run(shrinkNow, item);
}

bool isSharedImageCopy(const std::string& path) { return isShareCopy(path); }

}  // namespace voma
