/*
 * Writes picture copies into the private temporary folder and recognises them later by folder and
 * prefix. The given name is first reduced to a harmless-looking single path component, then joined
 * to the prefix and a microsecond time. A copy that cannot be written completely is reported by an
 * exception.
 */
#include "domain/platform/private_share_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "domain/platform/private_temp.h"

namespace voma {
namespace {

constexpr const char* kPrefix = "voma-share-";
constexpr qsizetype kLongestNamePart = 80;

}  // namespace

std::string shareCopyNamePart(const std::string& name) {
  QString part = QString::fromStdString(name);
  for (QChar& c : part) {
    if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) c = u'_';
  }
  part = part.trimmed();
  if (part.isEmpty()) return "photo.jpg";
  // Cutting from the front keeps the file extension: a name of 100 UTF-16 units loses its first
  // 20.
  if (part.size() > kLongestNamePart) part = part.right(kLongestNamePart);
  return part.toStdString();
}

std::filesystem::path writeShareCopy(const std::string& name, const QByteArray& content,
                                     const std::filesystem::path& base) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::filesystem::path path =
      privateTempDir(base) / (kPrefix + std::to_string(micros) + "-" + shareCopyNamePart(name));
  // O_EXCL makes a repeated path fail instead of overwriting, for instance the same name twice
  // within one microsecond.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create " + path.string() + ": " + std::strerror(errno));
  qsizetype written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.constData() + written, static_cast<std::size_t>(content.size() - written));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure too, so the loop cannot spin without progress; a
    // short write just moves on by n.
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      throw std::runtime_error("Cannot write " + path.string());
    }
    written += n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(path.c_str());
    throw std::runtime_error("Cannot write " + path.string());
  }
  return path;
}

bool isShareCopy(const std::filesystem::path& path, const std::filesystem::path& base) {
  // This compares the path's text and does not look at the disk, so a file deeper down or a
  // differently spelled folder does not match.
  return path.parent_path() == privateTempDirPath(base) && path.filename().string().starts_with(kPrefix);
}

}  // namespace voma
