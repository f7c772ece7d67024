/*
 * Manages a temporary folder per user and creates files and folders inside it. Writers go through
 * privateTempDir, which creates the folder if needed and checks its owner and mode before anything
 * is put there. Files are created exclusively, with random name parts except where the caller
 * supplies its own folder. Removal and sweeping ignore file-system errors, while creation and
 * writing throw.
 */
#include "domain/platform/private_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "domain/common/utf8.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string hexName(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char byte : bytes) {
    // The high four bits come first, so the byte 0xa7 becomes "a7".
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

// Twelve random bytes make 24 hex digits.
std::string randomPart() { return hexName(BookCrypto::randomBytes(12)); }

// O_EXCL with O_NOFOLLOW: a name that exists, a planted link included, fails.
void writeExclusive(const std::filesystem::path& path, const Bytes& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail("Cannot create " + path.string());
  std::size_t written = 0;
  // Short writes continue from where they stopped, and empty content skips the loop and leaves an
  // empty file.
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
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(path.c_str());
    fail("Cannot write " + path.string());
  }
}

bool isPrivateFolder(const std::filesystem::path& dir) {
  struct stat info {};
  // lstat does not follow links, so a link to a folder fails the directory test. The mask 077
  // covers the bits of group and others: mode 0700 passes, while 0750 leaves 050 and is refused.
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

std::filesystem::path privateTempBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    const std::filesystem::path dir(runtime);
    std::error_code error;
    // A relative or missing runtime folder falls through to the system's temporary folder; the
    // error code keeps the check from throwing.
    if (dir.is_absolute() && std::filesystem::is_directory(dir, error)) return dir;
  }
  return std::filesystem::temp_directory_path();
}

// This only builds the name, so the purge and the sweep can look for the folder without creating
// it. User id 1000 gives "voma-private-1000", which keeps users of a shared base apart.
std::filesystem::path privateTempDirPath(const std::filesystem::path& base) {
  return base / ("voma-private-" + std::to_string(geteuid()));
}

std::filesystem::path privateTempDir(const std::filesystem::path& base) {
  const std::filesystem::path dir = privateTempDirPath(base);
  // An existing folder is accepted here because the check below decides whether it may be used.
  // Only the last level is created, so base must already exist.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("Cannot create " + dir.string());
  if (!isPrivateFolder(dir)) throw std::runtime_error("Unsafe temporary folder: " + dir.string());
  return dir;
}

std::filesystem::path writePrivateTempFile(std::string_view suffix, const Bytes& content,
                                           const std::filesystem::path& base) {
  const std::filesystem::path path = privateTempDir(base) / ("voma-" + randomPart() + std::string(suffix));
  writeExclusive(path, content);
  return path;
}

std::string cleanTempFileName(std::string_view name, std::size_t maxChars, std::string_view fallback) {
  std::string cleaned(name);
  for (char& c : cleaned) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  }
  std::string kept(trimWhiteSpace(cleaned));
  // "." and ".." name folders, not files, so they take the fallback just as an empty name does.
  if (kept.empty() || kept == "." || kept == "..") return std::string(fallback);
  // The length is counted in code points so that the cut cannot split a UTF-8 sequence. The end is
  // kept, and with it the extension: with maxChars 5, "abc.jpg" becomes "c.jpg".
  const std::u32string points = decodeUtf8(kept);
  if (points.size() > maxChars) kept = encodeUtf8(points.substr(points.size() - maxChars));
  return kept;
}

std::filesystem::path writePrivateTempNamed(std::string_view prefix, std::string_view name, const Bytes& content,
                                            const std::filesystem::path& base) {
  // The random part lets the same name be written repeatedly without a clash, since writeExclusive
  // refuses an existing path.
  const std::filesystem::path path =
      privateTempDir(base) / (std::string(prefix) + randomPart() + "-" + cleanTempFileName(name, 100, "file"));
  writeExclusive(path, content);
  return path;
}

std::filesystem::path makePrivateTempFolder(std::string_view prefix, const std::filesystem::path& base) {
  const std::filesystem::path path = privateTempDir(base) / (std::string(prefix) + randomPart());
  // Unlike in privateTempDir, an existing folder is an error here, because the caller must receive
  // a new one.
  if (mkdir(path.c_str(), 0700) != 0) fail("Cannot create " + path.string());
  return path;
}

void writeNewFileIn(const std::filesystem::path& folder, std::string_view name, const Bytes& content) {
  if (!isPrivateFolder(folder)) throw std::runtime_error("Unsafe temporary folder: " + folder.string());
  // Without a random part, two names that clean to the same text clash: after "a/b", writing "a:b"
  // into the same folder throws, as both become "a_b".
  writeExclusive(folder / cleanTempFileName(name, 100, "file"), content);
}

void removePrivateTemp(const std::filesystem::path& path) {
  // The error code is discarded, so a missing path or a failed deletion goes unreported.
  std::error_code error;
  // remove_all never follows a link: a link is removed itself.
  std::filesystem::remove_all(path, error);
}

std::size_t sweepPrivateTemp(std::initializer_list<std::string_view> prefixes, const std::filesystem::path& base) {
  const std::filesystem::path dir = privateTempDirPath(base);
  // A folder that does not exist also fails this check, so there is nothing to sweep and the count
  // is 0.
  if (!isPrivateFolder(dir)) return 0;
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string_view prefix : prefixes) {
      if (!name.starts_with(prefix)) continue;
      std::error_code ignored;
      if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
      // One matching prefix is enough; going on could try to remove the same entry again under a
      // second prefix.
      break;
    }
  }
  return removed;
}

}  // namespace voma
