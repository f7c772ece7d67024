#include "widgets/capped_image.h"

#include <QImageReader>

#include "widgets/cover_crop_math.h"

namespace voma {

std::optional<QImage> readCappedImage(const QString& path, int cap) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  const QSize target = cappedSize(size, cap);
  if (target != size) reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Some decoders ignore the scaled size; the cap holds all the same.
  if (image.width() > cap || image.height() > cap)
    image = image.scaled(cappedSize(image.size(), cap), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace voma
