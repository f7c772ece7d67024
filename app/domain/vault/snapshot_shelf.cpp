/*
 * Stores each book's snapshot as one file in a folder and hands it out for positioned reads. A
 * writer first takes a ticket, then fills a temporary file that replaces the old snapshot only on
 * commit. Both drops raise a shared removal count under the mutex, and a write whose ticket is
 * older than its book's last removal is cancelled, so dropped data does not come back.
 */
#include "domain/vault/snapshot_shelf.h"

#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "domain/common/wire_id.h"

namespace voma {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void failWrite(const QSaveFile& file) {
  throw std::runtime_error("Cannot write ledger snapshot: " + file.errorString().toStdString());
}

}  // namespace

std::shared_ptr<const SnapshotFile> SnapshotFile::open(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || status.st_size < 0) {
    ::close(descriptor);
    return nullptr;
  }
  return std::shared_ptr<const SnapshotFile>(new SnapshotFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

SnapshotFile::~SnapshotFile() { ::close(descriptor_); }

// Fills the whole span or returns false. pread leaves the descriptor's file position alone, so
// several threads can read through one object at once.
bool SnapshotFile::readAt(std::uint64_t offset, std::span<unsigned char> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t read = ::pread(descriptor_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (read < 0 && errno == EINTR) continue;
    // Zero means the file ended before the span was full, so a cut-off file fails here instead of
    // looping.
    if (read <= 0) return false;
    done += static_cast<std::size_t>(read);
  }
  return true;
}

SnapshotShelf::SnapshotShelf(fs::path folder) : folder_(std::move(folder)) {}

fs::path SnapshotShelf::fileOf(const std::string& bookId) const {
  if (!isWireId(bookId)) return {};
  return folder_ / (bookId + ".snapshot");
}

SnapshotShelf::Ticket SnapshotShelf::ticket(const std::string& bookId) {
  const std::lock_guard lock(mutex_);
  return {bookId, removals_};
}

// The caller holds mutex_. A book with no entry of its own still counts the last dropAll.
std::uint64_t SnapshotShelf::removalsOf_(const std::string& bookId) const {
  const auto found = removedAt_.find(bookId);
  return std::max(allRemovedAt_, found == removedAt_.end() ? 0 : found->second);
}

bool SnapshotShelf::write(const Ticket& ticket, const std::function<void(const Sink&)>& fill) {
  const fs::path path = fileOf(ticket.bookId);
  if (path.empty()) return false;
  // Only the folder itself: a vault folder that went (a test's, a purge's) is not made again.
  fs::create_directory(folder_);
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) failWrite(file);
  fill([&](std::span<const unsigned char> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) failWrite(file);
  });
  // Held through commit, so no drop can fall between the check and the rename. With a ticket at 3,
  // dropping this book makes its count 4 and cancels the write; dropping another book does not.
  const std::lock_guard lock(mutex_);
  if (removalsOf_(ticket.bookId) > ticket.removals) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) failWrite(file);
  return true;
}

std::shared_ptr<const SnapshotFile> SnapshotShelf::open(const std::string& bookId) const {
  const fs::path path = fileOf(bookId);
  return path.empty() ? nullptr : SnapshotFile::open(path);
}

// Unlike drop, this leaves the removal count alone, so a replacement already being written can
// still commit.
void SnapshotShelf::discard(const std::string& bookId) {
  const fs::path path = fileOf(bookId);
  std::error_code ignored;
  if (!path.empty()) fs::remove(path, ignored);
}

void SnapshotShelf::drop(const std::string& bookId) {
  const std::lock_guard lock(mutex_);
  removedAt_[bookId] = ++removals_;
  const fs::path path = fileOf(bookId);
  std::error_code ignored;
  if (!path.empty()) fs::remove(path, ignored);
}

void SnapshotShelf::dropAll() {
  const std::lock_guard lock(mutex_);
  allRemovedAt_ = ++removals_;
  // Every count cleared here is lower than the new allRemovedAt_, so no removal is forgotten.
  removedAt_.clear();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

}  // namespace voma
