#pragma once
// Pictures from outside (photos picked for a cover, pictures of a QR code) are
// decoded only after their header says how big they are, and never above a cap:
// the memory a picture takes never grows with the file. A file that is no
// picture, or whose size cannot be known before decoding, gives nothing.
#include <QImage>
#include <QString>
#include <optional>

namespace voma {

std::optional<QImage> readCappedImage(const QString& path, int cap);

}  // namespace voma
