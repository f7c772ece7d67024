#pragma once
// A book's ledger snapshot: the plain texts of its transaction rows as they were
// when it was made, so that opening a large book reads one file instead of every
// row. Rows stay the truth: each entry names the row it was taken from by its id
// and nonce (a row written again gets a fresh nonce), and an entry counts only
// while the row listed at its place still has that id and nonce.
//
// The bytes: a header line, then boxes (u32 length, box) and a u32 0 at the end.
// Each box is sealed with the book key (BookCrypto::sealBox) over a segment of
// entries (i64 place, u32 id length, u32 nonce length, u32 text length, id, nonce,
// text), the book id and the segment's number authenticated. Numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/crypto/book_crypto.h"

namespace voma {

using ByteView = std::span<const unsigned char>;

// The most entries a box holds: a reader can give each box its own run of places.
inline constexpr std::size_t kSnapshotBoxEntries = 1024;

struct SnapshotEntry {
  std::int64_t place = 0;
  std::string_view id;
  std::string_view nonce;
  std::string_view text;  // followed by at least RowOpener::kPlainPadding readable bytes
};

// Gathers the entries in stored order and hands out the snapshot's bytes as they
// are sealed, one segment at a time, so that a large book is never held twice.
class LedgerSnapshotBuilder {
 public:
  using Sink = std::function<void(ByteView)>;
  LedgerSnapshotBuilder(const Bytes& key, std::string bookId, Sink sink);
  ~LedgerSnapshotBuilder();
  LedgerSnapshotBuilder(const LedgerSnapshotBuilder&) = delete;
  LedgerSnapshotBuilder& operator=(const LedgerSnapshotBuilder&) = delete;

  void add(std::int64_t place, std::string_view id, std::string_view nonce, std::string_view text);
  // Seals what is left and writes the end mark.
  void finish();

 private:
  void sealSegment_();

  Bytes key_;
  std::string bookId_;
  Sink sink_;
  std::string segment_;
  std::size_t segmentRows_ = 0;
  std::size_t sealed_ = 0;
};

// Where a box lies in a snapshot's bytes.
struct SnapshotBox {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

// Reads bytes of a snapshot at an offset; false when they cannot all be read.
using SnapshotReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> into)>;

// The boxes of a snapshot of `size` bytes; nothing when it is no whole snapshot.
std::optional<std::vector<SnapshotBox>> snapshotBoxes(const SnapshotReadAt& readAt, std::uint64_t size);

// Opens the index-th box where it lies and lists its entries, which view the box's
// bytes (followed by RowOpener::kPlainPadding readable bytes, for the readers).
// False when it does not open under the key for this book and place, or its
// entries do not read, or their places do not rise, or there are more than
// kSnapshotBoxEntries of them.
bool openSnapshotBox(const Bytes& key, std::string_view bookId, std::span<unsigned char> box, std::size_t index,
                     std::vector<SnapshotEntry>& entries);

}  // namespace voma
