/*
 * Turns queue paths into pieces an editor can attach, one file after another, so the pieces keep
 * the order of the paths. Each file passes the cheap checks first: regular file, allowed
 * extension, size. Only a picture above the direct limit goes to a worker, and the coroutine waits
 * for it before the next path. A file that drops out sets one of two flags of the batch,
 * unreadable or tooLarge, and the loop goes on.
 */
#include "state/incoming/share_staging.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include "domain/platform/private_share_copy.h"
#include "state/incoming/share_fit.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

// Both limits are inclusive: a file of exactly 8,388,608 bytes is passed on unread, and a picture
// of exactly 25,165,824 bytes is still fitted.
constexpr std::int64_t kMaxAttachment = 8'388'608;
constexpr std::int64_t kMaxFitted = 25'165'824;

struct Fitted {
  std::optional<ShareItem> piece;  // none: fitting cannot bring it under the limit
};

// Worker: reads a large picture whole and fits it; throws when it cannot be read.
Fitted fitLarge(const std::string& name, const std::string& path, const fs::path& base) {
  if (!isShareImageName(name)) return {};
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable");
  const QByteArray bytes = file.readAll();
  const std::optional<FittedSharePicture> fitted = fitShareImage(bytes, name);
  if (!fitted || fitted->bytes.size() > kMaxAttachment) return {};
  // An unchanged picture keeps its queue path. A changed one points to its new copy, but its last
  // member stays the queue path, so the piece can still be traced to the queue.
  if (!fitted->changed) return {ShareItem{fitted->name, path, bytes.size(), path}};
  const fs::path copy = writeShareCopy(fitted->name, fitted->bytes, base);
  return {ShareItem{fitted->name, copy.string(), fitted->bytes.size(), path}};
}

}  // namespace

// For "/q/in\a.pdf?v=2" the cut at the last backslash leaves "a.pdf?v=2", and the cut at the
// question mark leaves "a.pdf".
std::string shareFileName(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Queue paths on this system separate with "/", too.
  if (const std::size_t cut = name.rfind('/'); cut != std::string::npos) name = name.substr(cut + 1);
  if (const std::size_t query = name.find('?'); query != std::string::npos) name.resize(query);
  return name;
}

bool shareKindAllowed(const std::string& name) {
  static constexpr std::array<std::string_view, 15> kAllowed{"jpg", "jpeg", "png", "heic", "heif", "webp", "gif", "pdf",
                                                             "doc", "docx", "xls", "xlsx", "csv", "tsv", "txt"};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  // The unsigned parameter keeps bytes above 127 from reaching tolower as negative values, for
  // which it is not defined.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kAllowed.begin(), kAllowed.end(), ext) != kAllowed.end();
}

QCoro::Task<ShareBatch> stageSharePaths(std::vector<std::string> paths, std::map<std::string, std::string> names,
                                        fs::path base) {
  ShareBatch batch;
  for (const std::string& path : paths) {
    std::error_code code;
    if (!fs::is_regular_file(path, code)) {
      batch.unreadable = true;
      continue;
    }
    // The stored name decides the kind as well as the label, so a path without an extension passes
    // when its stored name has one.
    const auto stored = names.find(path);
    const std::string name = stored != names.end() ? stored->second : shareFileName(path);
    if (!shareKindAllowed(name)) {
      batch.unreadable = true;
      continue;
    }
    const std::uintmax_t size = fs::file_size(path, code);
    // On an error file_size gives the largest unsigned value, so code is tested before the size is
    // cast to a signed number.
    if (code || size == 0) {
      batch.unreadable = true;
      continue;
    }
    const auto bytes = static_cast<std::int64_t>(size);
    if (bytes <= kMaxAttachment) {
      batch.pieces.push_back({name, path, bytes, path});
      continue;
    }
    if (bytes > kMaxFitted || !isShareImageName(name)) {
      batch.tooLarge = true;
      continue;
    }
    try {
      // The lambda holds copies, so the worker refers to nothing in the suspended coroutine.
      QFuture<Fitted> fitting = QtConcurrent::run([name, path, base] { return fitLarge(name, path, base); });
      const Fitted fitted = co_await fitting;
      if (fitted.piece) {
        batch.pieces.push_back(*fitted.piece);
      } else {
        batch.tooLarge = true;
      }
    } catch (...) {
      batch.unreadable = true;
    }
  }
  co_return batch;
}

}  // namespace voma
