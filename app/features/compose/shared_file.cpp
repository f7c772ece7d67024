#include "features/compose/shared_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace voma {
namespace {

constexpr std::int64_t kMaxShrinkSource = 24LL * 1024 * 1024;
constexpr std::int64_t kMaxAttachment = 8LL * 1024 * 1024;
constexpr int kLongestEdge = 2560;
constexpr int kJpegQuality = 82;
constexpr const char* kCopyPrefix = "voma-share-";

std::optional<SharedFile> shrinkNow(const SharedFile& item) {
  if (!mimeOfName(item.name).starts_with("image/")) return std::nullopt;
  const QString path = QString::fromStdString(item.path);
  if (QFileInfo(path).size() > kMaxShrinkSource) return std::nullopt;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  if (std::max(image.width(), image.height()) > kLongestEdge) {
    image = image.scaled(kLongestEdge, kLongestEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", kJpegQuality)) return std::nullopt;
  if (encoded.size() >= item.size || encoded.size() > kMaxAttachment) return std::nullopt;
  QTemporaryFile copy(QDir::tempPath() + "/" + kCopyPrefix + "XXXXXX.jpg");
  copy.setAutoRemove(false);
  if (!copy.open() || copy.write(encoded) != encoded.size() || !copy.flush()) {
    copy.remove();
    return std::nullopt;
  }
  const QString stem = QFileInfo(QString::fromStdString(item.name)).completeBaseName();
  SharedFile smaller;
  smaller.name = (stem.isEmpty() ? QStringLiteral("image") : stem).toStdString() + ".jpg";
  smaller.path = copy.fileName().toStdString();
  smaller.size = encoded.size();
  smaller.source = item.source;
  return smaller;
}

}  // namespace

QFuture<std::optional<SharedFile>> shrinkSharedImage(const SharedFile& item) {
  return QtConcurrent::run(shrinkNow, item);
}

bool isSharedImageCopy(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return info.fileName().startsWith(QLatin1String(kCopyPrefix)) &&
         QDir(info.absolutePath()) == QDir(QDir::tempPath());
}

}  // namespace voma
