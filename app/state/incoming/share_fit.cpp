/*
 * Decodes a picture and gives back either its original bytes or a new JPEG whose longer side is at
 * most 2048 pixels. Keeping the original needs three things at once: JPEG format, small enough
 * sides and no more than 8 MiB. Input that cannot be decoded or encoded gives nullopt.
 */
#include "state/incoming/share_fit.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace voma {
namespace {

constexpr int kLongSide = 2048;
constexpr int kJpegQuality = 85;
constexpr qsizetype kMaxAttachment = 8LL * 1024 * 1024;

std::string lowerExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

bool isShareImageName(const std::string& name) {
  static constexpr std::array<std::string_view, 7> kImages{"jpg", "jpeg", "png", "heic", "heif", "webp", "gif"};
  const std::string ext = lowerExtension(name);
  return std::find(kImages.begin(), kImages.end(), ext) != kImages.end();
}

std::optional<FittedSharePicture> fitShareImage(const QByteArray& bytes, const std::string& name) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const bool small = std::max(image.width(), image.height()) <= kLongSide;
  // The original bytes go out here, so an orientation tag in them stays as it was; the upright
  // turn affects only the re-encoded path.
  if (format == "jpeg" && small && bytes.size() <= kMaxAttachment) return FittedSharePicture{bytes, false, name};
  // A 4096x3072 picture becomes 2048x1536; a smaller one is never enlarged.
  if (!small) image = image.scaled(kLongSide, kLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray encoded;
  QBuffer out(&encoded);
  out.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB888).save(&out, "JPEG", kJpegQuality)) return std::nullopt;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  // "scan.png" becomes "scan.jpg", and ".png", whose stem is empty, becomes "photo.jpg".
  return FittedSharePicture{encoded, true, (stem.empty() ? std::string("photo") : stem) + ".jpg"};
}

}  // namespace voma
