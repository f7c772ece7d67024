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

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kMimes{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"heic", "image/heic"},
    {"heif", "image/heic"},
    {"webp", "image/webp"},
    {"gif", "image/gif"},
    {"pdf", "application/pdf"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"csv", "text/csv"},
    {"tsv", "text/tab-separated-values"},
    {"txt", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
}};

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

std::string mimeOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, mime] : kMimes) {
    if (known == extension) return std::string(mime);
  }
  return "application/octet-stream";
}

QFuture<std::optional<SharedFile>> shrinkSharedImage(const SharedFile& item) {
  return QtConcurrent::run(shrinkNow, item);
}

bool isSharedImageCopy(const std::string& path) { return isShareCopy(path); }

}  // namespace voma
