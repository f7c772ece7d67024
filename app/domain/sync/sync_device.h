#pragma once
// This installation's identity towards sync servers: a device id, the Ed25519 seed
// that signs every request and the X25519 key that opens key wraps addressed to it.
// Stored as the JSON object {"id", "signSeed", "encSeed", "signPub", "encPub"}.
#include <optional>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"
#include "domain/pairing/device_code.h"

namespace voma {

struct SyncDevice {
  std::string id;     // "d" and 16 lower-case hexadecimal digits when minted here
  Bytes signSeed;     // 32 bytes
  Bytes encSeed;      // 32 bytes
  std::string signPub;  // standard base64 of the 32-byte public keys
  std::string encPub;

  // The public card: kind "human" with both public keys.
  DeviceCard card() const;
  std::string toText() const;
};

// The identity of a stored text; nothing when it is not a JSON object with a valid
// wire id and two seeds of 32 bytes. Public keys that are missing are derived.
std::optional<SyncDevice> syncDeviceFromText(std::string_view text);
// A fresh identity from the secure random source.
SyncDevice mintSyncDevice();

}  // namespace voma
