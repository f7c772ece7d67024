// What is sealed on the device: key wraps, row envelopes, profile seals and the
// stored sync secrets, read as they are stored and, sealed here first, as what
// they hold once opened.
#include <cstring>
#include <exception>
#include <span>
#include <vector>
#include <optional>
#include <string>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/book_crypto.h"
#include "domain/crypto/profile_seal.h"
#include "domain/fuzz/round_trip.h"
#include "domain/vault/ledger_snapshot.h"

namespace voma::fuzz {
namespace {

constexpr std::string_view kName = "seals";
// One fixed key serves for all sealing and opening here, so what is sealed below can be opened
// again and a failing input fails the same way on replay.
const Bytes kKey(BookCrypto::kKeySize, 0x5a);

// Tries all four pairings of key or no key with lock off or on. The catch sits inside the loops,
// so a refusal in one pairing does not skip the rest.
void syncSecret(std::string_view stored) {
  for (const std::optional<Bytes>& appKey : {std::optional<Bytes>(), std::optional<Bytes>(kKey)}) {
    for (const bool lockOn : {false, true}) {
      try {
        (void)openSyncSecret(stored, appKey, lockOn);
      } catch (const std::exception&) {
        // refused
      }
    }
  }
}

// A ledger snapshot as stored: every box it lists lies within it.
void storedSnapshot(std::string_view stored) {
  // The offset is tested first so that the subtraction cannot wrap. With 10 bytes stored, offset 8
  // and 4 bytes wanted, 4 is more than the 2 left and the read is refused; adding offset and size
  // instead could overflow.
  const auto readAt = [&](std::uint64_t offset, std::span<unsigned char> into) {
    if (offset > stored.size() || into.size() > stored.size() - offset) return false;
    std::memcpy(into.data(), stored.data() + offset, into.size());
    return true;
  };
  const auto boxes = snapshotBoxes(readAt, stored.size());
  if (!boxes) return;
  std::vector<SnapshotEntry> entries;
  for (std::size_t index = 0; index < boxes->size(); ++index) {
    // The buffer has 64 bytes more than the box, but the span covers the sealed bytes alone.
    std::vector<unsigned char> box((*boxes)[index].length + 64);
    const std::span<unsigned char> sealed(box.data(), (*boxes)[index].length);
    // The lister was told the stored size, so a box that cannot be read means it listed one beyond
    // the end. Whether the box then opens does not matter for arbitrary bytes.
    if (!readAt((*boxes)[index].offset, sealed)) broken(kName, "a snapshot box lies outside the snapshot");
    (void)openSnapshotBox(kKey, "book", sealed, index, entries);
  }
}

// The input cut into entries, sealed as a snapshot and read back: the same entries.
void snapshotRoundTrip(std::string_view input) {
  std::string file;
  std::vector<std::string> added;
  {
    LedgerSnapshotBuilder builder(kKey, "book", [&](std::span<const unsigned char> bytes) {
      file.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    std::int64_t place = 0;
    // Pieces of 7 bytes are cut into 2, 2 and the rest: "abcdefghi" gives "ab", "cd", "efg" and
    // then "hi" with two empty parts. Places count up from 1.
    for (std::size_t at = 0; at < input.size(); at += 7) {
      const std::string_view piece = input.substr(at, 7);
      const auto part = [&](std::size_t from, std::size_t count) {
        // The test keeps substr from throwing when a short last piece ends before the part begins.
        return from < piece.size() ? piece.substr(from, count) : std::string_view();
      };
      builder.add(++place, part(0, 2), part(2, 2), part(4, std::string_view::npos));
      added.emplace_back(piece);
    }
    builder.finish();
  }
  const auto readAt = [&](std::uint64_t offset, std::span<unsigned char> into) {
    if (offset > file.size() || into.size() > file.size() - offset) return false;
    std::memcpy(into.data(), file.data() + offset, into.size());
    return true;
  };
  const auto boxes = snapshotBoxes(readAt, file.size());
  // This holds for empty input too: a snapshot without entries must still list its boxes and read
  // back as none.
  if (!boxes) broken(kName, "a snapshot made here does not list its boxes");
  std::vector<std::string> read;
  std::vector<SnapshotEntry> entries;
  for (std::size_t index = 0; index < boxes->size(); ++index) {
    std::vector<unsigned char> box((*boxes)[index].length + 64);
    const std::span<unsigned char> sealed(box.data(), (*boxes)[index].length);
    if (!readAt((*boxes)[index].offset, sealed) || !openSnapshotBox(kKey, "book", sealed, index, entries)) {
      broken(kName, "a snapshot box made here does not open");
    }
    // Copied out while the box is still alive, so nothing read here depends on its buffer later.
    // Joining the three parts restores the piece they were cut from.
    for (const SnapshotEntry& entry : entries) {
      read.push_back(std::string(entry.id) + std::string(entry.nonce) + std::string(entry.text));
    }
  }
  if (read != added) broken(kName, "a snapshot made here does not read back as made");
}

}  // namespace

void fuzzSeals(std::string_view input) {
  (void)base64ToBytes(input);
  (void)BookCrypto::unwrapKey(kKey, input);
  (void)openLocalProfile(input, kKey);
  (void)isSyncSecretEnvelope(input);
  syncSecret(input);
  const Json json = parseInput(input);
  if (!json.is_discarded()) (void)BookCrypto::open(kKey, json);

  storedSnapshot(input);
  snapshotRoundTrip(input);

  // From here the input is sealed first, so that the readers get past the unwrapping and meet the
  // fuzzer's bytes as opened content.
  const Bytes bytes(input.begin(), input.end());
  const std::string wrap = BookCrypto::wrapKey(kKey, bytes);
  if (BookCrypto::unwrapKey(kKey, wrap) != bytes) broken(kName, "a key wrap does not open to what it holds");
  (void)openLocalProfile(Json{{"v", 1}, {"kind", "app"}, {"wrap", wrap}}.dump(), kKey);
  syncSecret(Json{{"v", 2}, {"kind", "app"}, {"wrap", wrap}}.dump());
}

}  // namespace voma::fuzz
