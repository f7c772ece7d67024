// Attachment files: their bytes as sealed vault rows of kind "attach", downloads
// of a cloud book's files, and plain copies for other programs. Plain copies go
// only into this user's private temporary folder (0700), are created exclusively
// with mode 0600, and a copy is reused only when it is a regular file of ours.
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <set>

#include "domain/records/attachment_refs.h"
#include "domain/common/base64.h"
#include "domain/platform/private_temp.h"
#include "domain/common/utf8.h"
#include "domain/common/white_space.h"
#include "domain/vault/book_store.h"
#include "state/ledger/book_ledger.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// Keeps attachment bytes in the vault and hands them out again, either as bytes or as a plain copy
// on disk. saveTxFile and the download branch of readTxFileBytes both store through writeAttach_,
// and localTxFileBytes reads the same rows back. materializeTxFile puts a plain copy into the
// private temporary folder, while releaseViewedFiles and deleteOpenedFiles clear files out of that
// folder by name prefix. Vault access goes through fileKey_, so a locked app or a missing key
// gives an empty result or no write. Methods that continue after a wait call alive.check() before
// they touch members again.
constexpr std::size_t kMaxAttachBytes = 8'388'608;
constexpr std::size_t kMaxCopyNameChars = 80;

std::int64_t storedAtMillis() { return Clock::toMillis(Clock::now()); }

// The view borrows the buffer and copies nothing, so the bytes must outlive it.
std::string_view asText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// No separator, drive mark or NUL survives into a file name.
std::string cleanedPart(std::string_view text) {
  std::string cleaned(text);
  // Characters are replaced one for one, so the length stays the same: "a/b:c" becomes "a_b_c".
  for (char& c : cleaned) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  }
  return cleaned;
}

// The id in the name keeps two files that are both called "scan.pdf" apart, and it is what
// deleteOpenedFiles matches on. Id "f-12" with name " in/voice.pdf " gives
// "voma-f-12-in_voice.pdf".
std::string copyName(const TxFile& file) {
  std::string name(trimWhiteSpace(cleanedPart(file.name)));
  if (name.empty()) name = "file";
  std::u32string points = decodeUtf8(name);
  // The end of a long name is kept because the extension sits there: of 100 characters the first
  // 20 go. Counting decoded code points instead of bytes keeps a multi-byte character from being
  // cut in half.
  if (points.size() > kMaxCopyNameChars) name = encodeUtf8(points.substr(points.size() - kMaxCopyNameChars));
  if (name == "." || name == "..") name = "file";
  return "voma-" + cleanedPart(file.id) + "-" + name;
}

// A regular file of this user's with exactly that length; links are not followed.
bool isOwnCopy(const std::filesystem::path& path, std::int64_t size) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_size == size;
}

// The private folder when it exists; nothing is created.
std::optional<std::filesystem::path> existingPrivateDir() {
  const std::filesystem::path base = privateTempBase();
  struct stat info {};
  // A missing folder ends here, so privateTempDir is only asked about a path that is already
  // there.
  if (lstat(privateTempDirPath(base).c_str(), &info) != 0) return std::nullopt;
  return privateTempDir(base);
}

}  // namespace

// The book's key while the vault is open and the app is not locked.
const Bytes* BookLedger::fileKey_(const std::string& bookId) {
  // The pointer leads into the host's key map. Callers here use it before any wait and fetch it
  // anew for the next use, since a lock or a change to the map could leave it dangling.
  if (!host_.vault() || host_.isLocked()) return nullptr;
  const auto key = host_.bookKeys().find(bookId);
  return key == host_.bookKeys().end() ? nullptr : &key->second;
}

QCoro::Task<std::optional<TxFile>> BookLedger::saveTxFile(std::string bookId, Bytes bytes, std::string mime,
                                                           std::string name) {
  const LifeWatch alive = lifetime_.watch();
  // Exactly 8,388,608 bytes still pass; one more is refused. The check comes before an id is
  // minted, so a refused file uses up no number.
  if (bytes.empty() || bytes.size() > kMaxAttachBytes) co_return std::nullopt;
  std::string kept(trimWhiteSpace(name));
  if (kept.empty()) kept = "file";
  const std::string id = core_.nextId("f");
  // Taken before the bytes are moved into writeAttach_, after which the vector no longer holds
  // them.
  const auto size = static_cast<std::int64_t>(bytes.size());
  const bool written = co_await writeAttach_(bookId, std::move(bytes), id, mime, kept);
  alive.check();
  if (!written) co_return std::nullopt;
  co_return TxFile{id, kept, size, mime};
}

QCoro::Task<bool> BookLedger::writeAttach_(std::string bookId, Bytes bytes, std::string fileId, std::string mime,
                                           std::string name) {
  const Bytes* key = fileKey_(bookId);
  if (!key) co_return false;
  Json payload = Json::object();
  payload["name"] = name;
  payload["mime"] = mime;
  // JSON strings carry text, not raw bytes, hence base64. It adds about a third: a file at the
  // size limit becomes roughly 11.2 million characters.
  payload["bytes"] = base64Encode(asText(bytes));
  host_.vault()->putPayload(*key, bookId, fileId, "attach", payload, storedAtMillis());
  co_return true;
}

// Looks in the vault alone and never asks a server. A missing row, a payload of another shape,
// empty text and bad base64 all give the same empty result, which readTxFileBytes takes as "not
// here".
QCoro::Task<std::optional<Bytes>> BookLedger::localTxFileBytes(std::string bookId, std::string fileId) {
  const Bytes* key = fileKey_(bookId);
  if (!key || fileId.empty()) co_return std::nullopt;
  try {
    const std::optional<Json> payload = host_.vault()->readPayload(*key, bookId, fileId, "attach");
    if (!payload || !payload->is_object()) co_return std::nullopt;
    const auto text = payload->find("bytes");
    if (text == payload->end() || !text->is_string() || text->get<std::string>().empty()) co_return std::nullopt;
    const std::optional<std::string> decoded = base64Decode(text->get<std::string>());
    if (!decoded) co_return std::nullopt;
    co_return Bytes(decoded->begin(), decoded->end());
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma attach: stored file unreadable:" << e.what();
  }
  co_return std::nullopt;
}

// Tries the vault first and returns from there without calling onDownload. Otherwise it needs a
// book that is not local, looks up the file's name and type, fetches the bytes and stores them, so
// that the next read is served locally.
QCoro::Task<std::optional<Bytes>> BookLedger::readTxFileBytes(std::string bookId, std::string fileId,
                                                               std::optional<TxFile> meta,
                                                               std::function<void()> onDownload) {
  const LifeWatch alive = lifetime_.watch();
  if (fileId.empty()) co_return std::nullopt;
  std::optional<Bytes> local = co_await localTxFileBytes(bookId, fileId);
  alive.check();
  if (local) co_return local;
  const Book* found = core_.bookById(bookId);
  if (!found || found->mode == BookMode::local) co_return std::nullopt;
  // A copy, because the pointer into the core's books may be stale after the download. It also
  // records the server that the bytes came from, for the comparison below.
  const Book book = *found;
  // Details that belong to another file would store these bytes under the wrong name and type.
  if (meta && meta->id != fileId) co_return std::nullopt;
  // Without details from the caller, the entries are searched first and then the documents; the
  // first file with this id supplies name and type.
  if (!meta) {
    for (const Tx& tx : core_.rows().transactions) {
      if (tx.bookId != bookId) continue;
      const auto file = std::find_if(tx.files.begin(), tx.files.end(), [&](const TxFile& f) { return f.id == fileId; });
      if (file != tx.files.end()) {
        meta = *file;
        break;
      }
    }
  }
  if (!meta) {
    for (const BookDoc& doc : core_.rows().docs) {
      if (doc.bookId != bookId) continue;
      const std::vector<TxFile> files = documentAttachments(doc);
      const auto file = std::find_if(files.begin(), files.end(), [&](const TxFile& f) { return f.id == fileId; });
      if (file != files.end()) {
        meta = *file;
        break;
      }
    }
  }
  if (onDownload) onDownload();
  std::optional<Bytes> bytes = co_await core_.sync().getObject(book, fileId);
  alive.check();
  if (!bytes || !meta) co_return std::nullopt;
  // The book moved meanwhile (a fresh id, another server, back to this device):
  // the bytes came from where it was and are never stored as its file.
  const Book* now = core_.bookById(bookId);
  if (!now || now->mode == BookMode::local || now->serverUrl != book.serverUrl) {
    qDebug().noquote() << "voma attach: download for" << QString::fromStdString(bookId) << "dropped, the book moved";
    co_return std::nullopt;
  }
  bool stored = false;
  try {
    stored = co_await writeAttach_(bookId, *bytes, fileId, meta->mime, meta->name);
    alive.check();
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma attach: downloaded file not stored:" << e.what();
  }
  // Bytes that could not be stored, for example because the app was locked during the download,
  // are not returned either.
  if (!stored) co_return std::nullopt;
  co_return bytes;
}

QCoro::Task<> BookLedger::dropTxFiles(std::string bookId, std::vector<TxFile> files) {
  for (const TxFile& file : files) {
    const Bytes* key = fileKey_(bookId);
    if (!key) co_return;
    if (file.id.empty()) continue;
    // The row is overwritten with an empty object, so no "bytes" field is left for
    // localTxFileBytes to find.
    host_.vault()->putPayload(*key, bookId, file.id, "attach", Json::object(), storedAtMillis(), true);
  }
}

void BookLedger::dropTxFilesSoon(std::string bookId, std::vector<TxFile> files) {
  // The task may run after the ledger is gone; the guarded pointer turns null then and the drop is
  // skipped.
  const QPointer<BookLedger> self = this;
  core_.trackWrite(Pending::start([self, bookId, files]() -> QCoro::Task<> {
    if (self) co_await self->dropTxFiles(bookId, files);
  }));
}

QCoro::Task<std::optional<std::filesystem::path>> BookLedger::materializeTxFile(std::string bookId, TxFile file) {
  const LifeWatch alive = lifetime_.watch();
  if (file.id.empty()) co_return std::nullopt;
  const std::filesystem::path path = privateTempDir() / copyName(file);
  // A copy is reused on matching length alone, without comparing contents. A size of 0 says
  // nothing to compare against, so such a file is read afresh.
  if (file.size > 0 && isOwnCopy(path, file.size)) co_return path;
  std::optional<Bytes> bytes;
  try {
    bytes = co_await readTxFileBytes(bookId, file.id);
    alive.check();
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma attach: file unreadable:" << e.what();
  }
  if (!bytes) co_return std::nullopt;
  // Written under a fresh name, then moved over whatever was there: a link at
  // the path is replaced, never followed.
  const std::filesystem::path fresh = writePrivateTempFile(".part", *bytes);
  std::error_code error;
  // A rename within one folder swaps the name in a single step, so another program sees either the
  // old copy or the complete new one, not a half-written file.
  std::filesystem::rename(fresh, path, error);
  if (error) {
    // The part file is removed so that a failed rename leaves no plain bytes behind under the
    // temporary name.
    std::filesystem::remove(fresh, error);
    throw std::runtime_error("Cannot write " + path.string());
  }
  co_return path;
}

QCoro::Task<> BookLedger::releaseViewedFiles() {
  const std::optional<std::filesystem::path> dir = existingPrivateDir();
  if (!dir) co_return;
  for (const auto& entry : std::filesystem::directory_iterator(*dir)) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    // The status of the entry itself, not of a link's target: a link named "voma-external-..."
    // does not count as a directory and is not descended into.
    const auto status = entry.symlink_status(error);
    if (error) continue;
    if (name.starts_with("voma-external-") && std::filesystem::is_directory(status)) {
      std::filesystem::remove_all(entry.path(), error);
    } else if (name.starts_with("voma-view-") && !std::filesystem::is_directory(status)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

// The ids come from the entries and documents in memory, so this has to run while the book's rows
// are still loaded; afterwards the set is empty and nothing is deleted.
QCoro::Task<> BookLedger::deleteOpenedFiles(std::string bookId) {
  std::set<std::string> ids;
  auto collect = [&](const std::vector<TxFile>& files) {
    for (const TxFile& file : files) {
      if (!file.id.empty()) ids.insert(file.id);
    }
  };
  for (const Tx& tx : core_.rows().transactions) {
    if (tx.bookId == bookId) collect(tx.files);
  }
  for (const BookDoc& doc : core_.rows().docs) {
    if (doc.bookId == bookId) collect(documentAttachments(doc));
  }
  if (ids.empty()) co_return;
  std::optional<std::filesystem::path> dir;
  try {
    dir = existingPrivateDir();
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma attach:" << e.what();
  }
  if (!dir) co_return;
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(*dir, error)) {
    const std::string name = entry.path().filename().string();
    // A copy is "voma-", its file id and "-": one id never matches another's copy.
    const bool ours = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
      return name.starts_with("voma-" + cleanedPart(id) + "-");
    });
    std::error_code ignored;
    // Directories are left alone even when their name matches, and a file that cannot be removed
    // does not stop the others.
    if (ours && !std::filesystem::is_directory(entry.symlink_status(ignored))) std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace voma
