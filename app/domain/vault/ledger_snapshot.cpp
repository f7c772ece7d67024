/*
 * Writes and reads a book's snapshot as a run of sealed boxes. The builder gathers entries in one
 * segment, seals it when it holds kSnapshotBoxEntries rows and hands the bytes to the sink; the
 * constructor writes the header, so finish() has to be the last call. Reading takes two steps:
 * snapshotBoxes walks the lengths without a key, then openSnapshotBox decrypts one box in place,
 * given the index the box has in that list.
 */
#include "domain/vault/ledger_snapshot.h"

#include <cstring>


namespace voma {
namespace {

constexpr std::string_view kHeader = "voma ledger snapshot 1\n";
// Place and three lengths: 20 bytes, the least an entry can take.
constexpr std::size_t kEntryHead = 8 + 4 + 4 + 4;

// Ties a box to its book and position: box 2 of book "b1" gets "b1|ledger snapshot|2", so it does
// not open under another index or book.
std::string associatedText(std::string_view bookId, std::size_t index) {
  std::string aad;
  aad.append(bookId).append("|ledger snapshot|").append(std::to_string(index));
  return aad;
}

// Lowest byte first on every machine: 300 in 4 bytes becomes 2C 01 00 00.
void putNumber(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; ++at) out.push_back(static_cast<char>((value >> (8 * at)) & 0xff));
}

std::uint64_t number(const unsigned char* at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t n = 0; n < bytes; ++n) value |= static_cast<std::uint64_t>(at[n]) << (8 * n);
  return value;
}

ByteView viewOf(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

LedgerSnapshotBuilder::LedgerSnapshotBuilder(const Bytes& key, std::string bookId, Sink sink)
    : key_(key), bookId_(std::move(bookId)), sink_(std::move(sink)) {
  sink_(viewOf(kHeader));
}

LedgerSnapshotBuilder::~LedgerSnapshotBuilder() {
  wipeBytes(key_);
  wipeBytes(segment_);
}

void LedgerSnapshotBuilder::add(std::int64_t place, std::string_view id, std::string_view nonce,
                                std::string_view text) {
  putNumber(segment_, static_cast<std::uint64_t>(place), 8);
  putNumber(segment_, id.size(), 4);
  putNumber(segment_, nonce.size(), 4);
  putNumber(segment_, text.size(), 4);
  segment_.append(id).append(nonce).append(text);
  if (++segmentRows_ == kSnapshotBoxEntries) sealSegment_();
}

// Without rows this leaves just the header and the end mark, which snapshotBoxes reads as an empty
// list.
void LedgerSnapshotBuilder::finish() {
  if (segmentRows_ > 0) sealSegment_();
  std::string end;
  putNumber(end, 0, 4);
  sink_(viewOf(end));
}

void LedgerSnapshotBuilder::sealSegment_() {
  const Bytes box = BookCrypto::sealBox(key_, viewOf(segment_), associatedText(bookId_, sealed_++));
  // clear() alone would leave the plain texts in the buffer's memory.
  wipeBytes(segment_);
  segment_.clear();
  segmentRows_ = 0;
  std::string length;
  putNumber(length, box.size(), 4);
  sink_(viewOf(length));
  sink_(box);
}

std::optional<std::vector<SnapshotBox>> snapshotBoxes(const SnapshotReadAt& readAt, std::uint64_t size) {
  std::string header(kHeader.size(), '\0');
  if (size < header.size() || !readAt(0, {reinterpret_cast<unsigned char*>(header.data()), header.size()}) ||
      header != kHeader) {
    return std::nullopt;
  }
  std::vector<SnapshotBox> boxes;
  std::uint64_t at = kHeader.size();
  unsigned char lengthBytes[4];
  // Each length is checked against what is left, so `at` never passes size and the subtraction
  // cannot wrap.
  while (size - at >= 4) {
    if (!readAt(at, lengthBytes)) return std::nullopt;
    const std::uint64_t length = number(lengthBytes, 4);
    at += 4;
    if (length == 0) {
      if (at != size) return std::nullopt;
      return boxes;
    }
    if (length > size - at) return std::nullopt;
    boxes.push_back({at, static_cast<std::uint32_t>(length)});
    at += length;
  }
  // The bytes ran out before an end mark, as when writing stopped before finish().
  return std::nullopt;
}

bool openSnapshotBox(const Bytes& key, std::string_view bookId, std::span<unsigned char> box, std::size_t index,
                     std::vector<SnapshotEntry>& entries) {
  entries.clear();
  const std::optional<std::span<unsigned char>> plain = BookCrypto::openBoxInPlace(key, box, associatedText(bookId, index));
  if (!plain) return false;
  const unsigned char* const data = plain->data();
  const std::size_t size = plain->size();
  const auto text = [&](std::size_t start, std::size_t length) {
    return std::string_view(reinterpret_cast<const char*>(data) + start, length);
  };
  std::size_t at = 0;
  // A false return from inside this loop can leave earlier entries in the list, so the result has
  // to be checked before they are used.
  while (at < size) {
    if (size - at < kEntryHead) return false;
    const auto place = static_cast<std::int64_t>(number(data + at, 8));
    const std::uint64_t idLength = number(data + at + 8, 4);
    const std::uint64_t nonceLength = number(data + at + 12, 4);
    const std::uint64_t textLength = number(data + at + 16, 4);
    at += kEntryHead;
    // Each length comes from 4 bytes, so the 64-bit sum cannot overflow.
    if (idLength + nonceLength + textLength > size - at) return false;
    if (!entries.empty() && place <= entries.back().place) return false;
    if (entries.size() == kSnapshotBoxEntries) return false;
    entries.push_back({place, text(at, idLength), text(at + idLength, nonceLength),
                       text(at + idLength + nonceLength, textLength)});
    at += idLength + nonceLength + textLength;
  }
  return true;
}

}  // namespace voma
