#pragma once
// Where the books' ledger snapshots are kept: one file per book in a folder beside
// the vault, written whole or not at all. A book removed, or every book wiped,
// while its snapshot is being written never gets that snapshot: a write holds a
// ticket taken before it read the rows and lands only when no removal came since.
// Thread-safe: snapshots are written and read on workers.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace voma {

// A snapshot file open for reading at offsets from several threads at once.
class SnapshotFile {
 public:
  // Nothing when there is no such file or it cannot be opened.
  static std::shared_ptr<const SnapshotFile> open(const std::filesystem::path& path);
  ~SnapshotFile();
  SnapshotFile(const SnapshotFile&) = delete;
  SnapshotFile& operator=(const SnapshotFile&) = delete;

  std::uint64_t size() const { return size_; }
  bool readAt(std::uint64_t offset, std::span<unsigned char> into) const;

 private:
  SnapshotFile(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
  int descriptor_;
  std::uint64_t size_;
};

class SnapshotShelf {
 public:
  struct Ticket {
    std::string bookId;
    std::uint64_t removals = 0;
  };
  using Sink = std::function<void(std::span<const unsigned char>)>;

  explicit SnapshotShelf(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The book's file; empty for an id that may not name a file.
  std::filesystem::path fileOf(const std::string& bookId) const;

  Ticket ticket(const std::string& bookId);
  // Writes the book's snapshot through `fill`, which hands its bytes to the sink;
  // whether it was kept. Throws when the file cannot be written.
  bool write(const Ticket& ticket, const std::function<void(const Sink&)>& fill);
  // The book's snapshot; nothing when there is none.
  std::shared_ptr<const SnapshotFile> open(const std::string& bookId) const;
  // A snapshot that does not open goes; a write under way may still land.
  void discard(const std::string& bookId);
  // The book is removed: its snapshot goes, and none under way lands.
  void drop(const std::string& bookId);
  void dropAll();

 private:
  std::uint64_t removalsOf_(const std::string& bookId) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::uint64_t removals_ = 0;  // every removal so far, of one book or all
  std::map<std::string, std::uint64_t> removedAt_;
  std::uint64_t allRemovedAt_ = 0;
};

}  // namespace voma
