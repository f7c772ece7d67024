#pragma once
// The framing every request to a sync server shares ("voma-sync/1"): which server
// addresses may be used, the canonical text a device signs, the identifier rule of
// the wire, the reply of one request and the code word of a failed one.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"

namespace voma {

// A failure of the sync client with its code word ("missing_server", "connect",
// "decrypt", ...). The text of the exception is the code word.
struct CloudSyncException : std::runtime_error {
  explicit CloudSyncException(std::string word) : std::runtime_error(word), code(std::move(word)) {}
  std::string code;
};

// One request that reached the server.
struct SyncReply {
  int status = 0;
  std::string text;   // the body as UTF-8; empty for a binary reply with status 200
  Bytes bytes;        // the raw body of a binary reply; empty otherwise
  std::string bucket; // the "x-voma-bucket" reply header, or empty
};

inline constexpr std::string_view kSyncProtocol = "voma-sync/1";

// An https URL with a host and no user information.
bool cloudEndpointAllowed(std::string_view address);

// 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-": every id in a path or id list.
bool validSyncId(std::string_view id);

// Lower-case hexadecimal, two digits a byte.
std::string syncHex(std::string_view bytes);

// Six lines: protocol, timestamp, nonce, upper-cased method, path with its query,
// and the SHA-256 hex of the body.
std::string syncCanonical(std::string_view body, std::string_view method, std::string_view nonce,
                          std::string_view path, std::string_view timestamp);

// Ed25519 over the canonical text with the key pair of the 32-byte seed, in
// standard base64. The key pair is derived for this call and wiped after it.
std::string syncSign(std::string_view body, const Bytes& signSeed, std::string_view method,
                     std::string_view nonce, std::string_view path, std::string_view timestamp);

// The public half of a signing seed, and of an X25519 private key.
Bytes syncSignPublicKey(const Bytes& signSeed);
Bytes syncEncPublicKey(const Bytes& encSeed);

// The reply's "error" text when its body is a JSON object with one; else the body
// when it is not empty; else "http_" and the status.
std::string syncHttpError(const SyncReply& reply);

}  // namespace voma
