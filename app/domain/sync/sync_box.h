#pragma once
// Sealed boxes and key wraps, the two byte forms of everything a book puts on a
// sync server.
//   box:  nonce (12) | GCM tag (16) | ciphertext     AES-256-GCM under a bucket key
//   wrap: ephemeral X25519 public key (32) | nonce (12) | tag (16) | ciphertext,
//         AES-256-GCM under the raw X25519 shared secret (peers derive it the same way)
// These run on the calling thread; sync_box_worker.h moves batches off the UI thread.
#include <cstddef>
#include <optional>
#include <vector>

#include "domain/crypto/book_crypto.h"

namespace voma {

inline constexpr std::size_t kSyncBoxOverhead = 28;
inline constexpr std::size_t kSyncWrapOverhead = 60;

// keys[i] seals items[i]; a key that is not 32 bytes, or lists of different
// lengths, throw std::invalid_argument.
std::vector<Bytes> sealSyncBoxes(const std::vector<Bytes>& keys, const std::vector<Bytes>& items);
// Every box opened, in order. A box shorter than 28 bytes throws
// CloudSyncException("decrypt"); one that does not authenticate throws
// std::runtime_error. Either fails the whole batch.
std::vector<Bytes> openSyncBoxes(const std::vector<Bytes>& keys, const std::vector<Bytes>& boxes);
// Every box opened, or nothing for a box that is short, has no key or does not open.
std::vector<std::optional<Bytes>> openSyncBoxesLoose(const std::vector<Bytes>& keys, const std::vector<Bytes>& boxes);

// The bytes wrapped to a device's X25519 public key with a fresh ephemeral key
// pair. A public key that is not 32 bytes or of low order (no usable shared
// secret) throws std::invalid_argument.
Bytes sealSyncWrap(const Bytes& recipientPublicKey, const Bytes& plain);
// What a wrap addressed to the holder of encSeed holds; nothing for a wrap shorter
// than 60 bytes, a low-order ephemeral key or one that does not open.
std::optional<Bytes> openSyncWrap(const Bytes& encSeed, const Bytes& wrap);

}  // namespace voma
