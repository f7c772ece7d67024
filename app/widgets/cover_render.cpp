#include "widgets/cover_render.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QPainter>

#include "widgets/cover_crop_math.h"

namespace voma {

QImage renderCover(const QImage& image, const QRectF& source) {
  QImage cover(kCoverOutput, QImage::Format_ARGB32_Premultiplied);
  cover.fill(Qt::black);
  QPainter painter(&cover);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kCoverOutput)), image, source);
  return cover;
}

std::optional<QString> writeCoverPng(const QImage& cover, const QString& folder) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!cover.save(&buffer, "PNG") || bytes.isEmpty()) return std::nullopt;
  const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
  // Two saves within one millisecond would meet on one name; the next free one is taken.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString path = folder + QStringLiteral("/voma-cover-%1.png").arg(micros + attempt);
    QFile file(path);
    // Readable by this user only: the folder is shared with every other user.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      if (file.exists()) continue;
      return std::nullopt;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
      file.close();
      file.remove();
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

}  // namespace voma
