#pragma once
// Fitting a picture for an attachment: turned upright, scaled to a long side of at
// most 2048 pixels and re-encoded as JPEG, unless it already is a JPEG that
// small. Pure: bytes in, bytes out.
#include <QByteArray>
#include <optional>
#include <string>

namespace voma {

// Named apart from the receipt fitting's FittedImage: two classes of one name in one
// program share a destructor, and one of them then frees the other's members wrongly.
struct FittedSharePicture {
  QByteArray bytes;
  bool changed = false;
  std::string name;  // ".jpg" in place of the extension when re-encoded
};

bool isShareImageName(const std::string& name);
// None when the bytes are no picture this program can decode.
std::optional<FittedSharePicture> fitShareImage(const QByteArray& bytes, const std::string& name);

}  // namespace voma
