#include "domain/platform/private_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace voma {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string hexName(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

}  // namespace

std::filesystem::path privateTempDirPath(const std::filesystem::path& base) {
  return base / ("voma-private-" + std::to_string(geteuid()));
}

std::filesystem::path privateTempDir(const std::filesystem::path& base) {
  const std::filesystem::path dir = privateTempDirPath(base);
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("Cannot create " + dir.string());
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) fail("Cannot inspect " + dir.string());
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    throw std::runtime_error("Unsafe temporary folder: " + dir.string());
  }
  return dir;
}

std::filesystem::path writePrivateTempFile(std::string_view suffix, const Bytes& content,
                                           const std::filesystem::path& base) {
  const std::filesystem::path path =
      privateTempDir(base) / ("voma-" + hexName(BookCrypto::randomBytes(12)) + std::string(suffix));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail("Cannot create " + path.string());
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      fail("Cannot write " + path.string());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail("Cannot write " + path.string());
  return path;
}

}  // namespace voma
