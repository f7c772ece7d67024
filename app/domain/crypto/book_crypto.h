#pragma once
// Sealing and opening of everything the application keeps on the device: row
// envelopes of the vault, key wrap texts, random keys and the recovery key.
// AES-256-GCM with a 12-byte random nonce and a 16-byte tag kept apart; bytes travel
// as standard base64 with padding. Opening never throws: a failure is nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

using Bytes = std::vector<unsigned char>;

// Overwrites the bytes with zeros in a way the compiler keeps.
void wipeBytes(Bytes& bytes);
void wipeBytes(std::string& text);

// Standard base64 with padding of a byte string, and back (strict; nothing for any other text).
std::string bytesToBase64(const Bytes& bytes);
std::optional<Bytes> base64ToBytes(std::string_view text);
// The same base64 written by table, for bytes that are no secret (a sealed row's
// nonce, tag and cipher text).
std::string bytesToPublicBase64(std::span<const unsigned char> bytes);

// The recovery code as the derivation uses it: white space and "-" removed, the
// rest upper-cased.
std::string normalizeRecoveryCode(std::string_view code);

class BookCrypto {
 public:
  static constexpr std::size_t kKeySize = 32;
  static constexpr std::size_t kNonceSize = 12;
  static constexpr std::size_t kTagSize = 16;
  static constexpr std::size_t kSaltSize = 16;

  // The row envelope {v, bookId, kind, rev, nonce, mac, cipher} of the payload's
  // compact JSON text; bookId, kind and the version are authenticated, rev is not.
  static Json seal(const Bytes& key, std::string_view bookId, std::string_view kind, const Json& payload,
                   std::int64_t rev);
  // The payload of an envelope when it opens under the key to a JSON object.
  static std::optional<Json> open(const Bytes& key, const Json& envelope);
  // What a row envelope authenticates beside its cipher text: "book|kind|version".
  static std::string rowAssociatedText(std::string_view bookId, std::string_view kind, std::int64_t version);

  // The box nonce (12) | tag (16) | cipher of the bytes under the key, with the
  // associated data authenticated; for the files the device keeps beside the vault.
  static Bytes sealBox(const Bytes& key, std::span<const unsigned char> plain, std::string_view aad);
  // Opens a box where it lies: its cipher becomes the plain bytes handed back.
  // Nothing (and the cipher wiped) when the box is short or does not open under the
  // key and the associated data.
  static std::optional<std::span<unsigned char>> openBoxInPlace(const Bytes& key, std::span<unsigned char> box,
                                                                std::string_view aad);

  // The key wrap text {nonce, mac, cipher} of the bytes, with no associated data.
  static std::string wrapKey(const Bytes& wrappingKey, const Bytes& plain);
  static std::optional<Bytes> unwrapKey(const Bytes& wrappingKey, std::string_view wrapText);

  static Bytes newBmk();
  static Bytes randomBytes(std::size_t count);

  // Argon2id (v1.3, t=3, 32 MiB, p=1) of the normalised code; 32 bytes.
  // Costs about 32 MiB and a noticeable fraction of a second: run it off the UI thread.
  static Bytes recoveryKey(std::string_view recoveryCode, const Bytes& salt);
};

}  // namespace voma
