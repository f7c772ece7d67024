#pragma once
// Fitting a picture for an attachment: turned upright, scaled to a long side of at
// most 2048 pixels and re-encoded as JPEG, unless it already is a JPEG that
// small. Pure: bytes in, bytes out.
#include <QByteArray>
#include <optional>
#include <string>

namespace voma {

struct FittedImage {
  QByteArray bytes;
  bool changed = false;
  std::string name;  // ".jpg" in place of the extension when re-encoded
};

bool isShareImageName(const std::string& name);
// None when the bytes are no picture this program can decode.
std::optional<FittedImage> fitShareImage(const QByteArray& bytes, const std::string& name);

}  // namespace voma
