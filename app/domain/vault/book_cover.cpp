/*
 * Keeps one cover file per book in a covers folder and reports failure as an empty result. Both
 * ways of saving end in the same write: the id is checked, the bytes go to a file beside the
 * target, and a rename puts them in place. Nothing looks at the image format, so the bytes are
 * stored as they came. Deletion starts from a stored path instead of an id and therefore checks
 * the folder itself.
 */
#include "domain/vault/book_cover.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "domain/common/wire_id.h"

namespace voma {
namespace fs = std::filesystem;

namespace {

// Links and ".." are resolved on both sides before comparing; a path that cannot be resolved
// counts as another folder.
bool sameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const fs::path left = fs::weakly_canonical(a, error);
  if (error) return false;
  const fs::path right = fs::weakly_canonical(b, error);
  return !error && left == right;
}

}  // namespace

std::optional<fs::path> bookCoverPath(const fs::path& coversDir, std::string_view bookId) {
  if (!isWireId(bookId)) return std::nullopt;
  return coversDir / (std::string(bookId) + ".png");
}

std::optional<std::string> writeBookCoverBytes(const fs::path& coversDir, std::string_view bytes,
                                               std::string_view bookId) {
  const std::optional<fs::path> target = bookCoverPath(coversDir, bookId);
  if (!target) return std::nullopt;
  std::error_code error;
  fs::create_directories(coversDir, error);
  if (error) return std::nullopt;
  // Written aside first: a failed write leaves the old cover as it was.
  fs::path partial = *target;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The flush above brings buffered write errors out before this test.
    if (!out) {
      out.close();
      fs::remove(partial, error);
      return std::nullopt;
    }
  }
  fs::rename(partial, *target, error);
  if (error) {
    fs::remove(partial, error);
    return std::nullopt;
  }
  // Removed only once the new cover is in place; a missing ".jpg" is no failure.
  fs::remove(coversDir / (std::string(bookId) + ".jpg"), error);
  return target->string();
}

std::optional<std::string> saveBookCover(const fs::path& coversDir, const std::string& sourcePath,
                                         std::string_view bookId) {
  if (sourcePath.empty() || !isWireId(bookId)) return std::nullopt;
  std::ifstream in(fs::path(sourcePath), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return writeBookCoverBytes(coversDir, bytes, bookId);
}

void deleteBookCover(const fs::path& coversDir, const std::string& path) {
  if (path.empty()) return;
  const fs::path file(path);
  const fs::path name = file.filename();
  if (name.empty() || name == "." || name == "..") return;
  if (!sameFolder(file.parent_path(), coversDir)) return;
  std::error_code error;
  // Looks at the link itself, so a link is removed without touching its target, and a folder is
  // left alone.
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !(fs::is_regular_file(status) || fs::is_symlink(status))) return;
  fs::remove(file, error);
}

}  // namespace voma
