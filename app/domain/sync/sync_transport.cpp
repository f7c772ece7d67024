/*
 * Builds and signs the text that stands for a sync request, derives public keys from seeds and
 * turns a failed reply into an error word. syncSign signs what syncCanonical puts together, so a
 * signature holds only for a request sent with the same method, path, nonce, timestamp and body.
 * The functions that use libsodium start it through ensureSodium and check the seed before any key
 * is derived.
 */
#include "domain/sync/sync_transport.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/sha256.h"
#include "domain/common/wire_id.h"
#include "domain/pairing/cloud_address.h"

namespace voma {
namespace {

void ensureSodium() {
  // Runs once, on first use, also when several threads arrive together. sodium_init gives 1 when
  // the library was already started, which counts as ready; a failure is remembered, and later
  // calls throw as well.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  // The cast matters: toupper is undefined for a negative char, which a byte above 0x7f can be.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return upper;
}

void requireSeed(const Bytes& seed) {
  // libsodium gets a bare pointer and reads 32 bytes from it, so a shorter seed would be read past
  // its end.
  if (seed.size() != 32) throw std::invalid_argument("a key seed must be 32 bytes");
}

}  // namespace

bool cloudEndpointAllowed(std::string_view address) { return cloudAddressOk(address); }

bool validSyncId(std::string_view id) { return isWireId(id); }

std::string syncHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Unsigned before the shift, as a negative char would give an index outside kDigits. Byte 0xa5
    // gives "a5".
    const auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0f]);
  }
  return hex;
}

// The parameters stand in another order than the lines of the text, and all have the same type, so
// swapped arguments still compile. No newline follows the last line, and an empty body still adds
// its hash.
std::string syncCanonical(std::string_view body, std::string_view method, std::string_view nonce,
                          std::string_view path, std::string_view timestamp) {
  std::string text(kSyncProtocol);
  for (const std::string& line : {std::string(timestamp), std::string(nonce), upperAscii(method), std::string(path),
                                  sha256Hex(body)}) {
    text += '\n';
    text += line;
  }
  return text;
}

std::string syncSign(std::string_view body, const Bytes& signSeed, std::string_view method,
                     std::string_view nonce, std::string_view path, std::string_view timestamp) {
  ensureSodium();
  requireSeed(signSeed);
  Bytes publicKey(crypto_sign_PUBLICKEYBYTES);
  Bytes secretKey(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), signSeed.data());
  const std::string canonical = syncCanonical(body, method, nonce, path, timestamp);
  Bytes signature(crypto_sign_BYTES);
  // The length is not asked for, since an Ed25519 signature has the fixed size reserved above.
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(canonical.data()),
                       canonical.size(), secretKey.data());
  wipeBytes(secretKey);
  return bytesToBase64(signature);
}

Bytes syncSignPublicKey(const Bytes& signSeed) {
  ensureSodium();
  requireSeed(signSeed);
  Bytes publicKey(crypto_sign_PUBLICKEYBYTES);
  Bytes secretKey(crypto_sign_SECRETKEYBYTES);
  crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), signSeed.data());
  wipeBytes(secretKey);
  return publicKey;
}

// The seed itself is the X25519 private key here, so no secret copy is made that would need
// wiping.
Bytes syncEncPublicKey(const Bytes& encSeed) {
  ensureSodium();
  requireSeed(encSeed);
  Bytes publicKey(crypto_scalarmult_BYTES);
  crypto_scalarmult_base(publicKey.data(), encSeed.data());
  return publicKey;
}

std::string syncHttpError(const SyncReply& reply) {
  // Parsed without exceptions: a body that is no JSON fails the object test and is returned as it
  // stands. So {"error":"forbidden"} gives "forbidden", {"error":5} gives the whole body, and an
  // empty body with status 502 gives "http_502".
  const Json parsed = Json::parse(reply.text, nullptr, false);
  if (parsed.is_object()) {
    const auto error = parsed.find("error");
    if (error != parsed.end() && error->is_string()) return error->get<std::string>();
  }
  if (!reply.text.empty()) return reply.text;
  return "http_" + std::to_string(reply.status);
}

}  // namespace voma
