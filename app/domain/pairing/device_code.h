#pragma once
// The pairing texts passed between devices by QR code or copy and paste: the
// device card, the short code, the cloud ticket and the join ticket. Each text
// is a header line, data lines and a checksum line (damage detection, not a
// signature). Readers answer nothing for any text they do not accept.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

// A device's public identity: id, kind ("human" or "plugin") and its Ed25519
// signing and X25519 encryption public keys, each base64 of 32 bytes.
struct DeviceCard {
  std::string deviceId;
  std::string kind;
  std::string signPublicKey;
  std::string encPublicKey;

  // "voma-device/1", the four fields and their checksum, one per line.
  std::string payload() const;
  std::string shortCode() const;
  bool operator==(const DeviceCard&) const = default;
};

std::optional<DeviceCard> parseDeviceCard(std::string_view text);

// "VOMA-XXXX-XXXX": eight characters from the first eight bytes of SHA-256 of the
// device id, each modulo 32 in an alphabet without I, O, 0 and 1.
std::string deviceShortCode(std::string_view deviceId);

// The settings of a private sync server, handed from one device to another.
struct CloudTicket {
  std::string name;
  std::string url;
  std::string pin;
  std::string token;    // the creation token; may be empty
  std::string cloudId;  // empty when unknown

  std::string payload() const;
  bool operator==(const CloudTicket&) const = default;
};

std::optional<CloudTicket> parseCloudTicket(std::string_view text);

// One invitation: where to join, which book, the invite's auth code and the pin.
// Only written here; the invited device reads it.
struct JoinTicket {
  std::string serverUrl;
  std::string bookId;
  std::string authCode;
  std::string pin;

  std::string payload() const;
};

// A join ticket only for an https address without user info, a wire book id, and
// a non-empty auth code and pin, so that no unusable or unpinned ticket is handed out.
std::optional<JoinTicket> makeJoinTicket(std::string_view serverUrl, std::string_view bookId,
                                         std::string_view authCode, std::string_view pin);

// The first 8 lower-case hex digits of SHA-256 of the lines joined by "\n".
std::string pairingChecksum(const std::vector<std::string>& lines);

}  // namespace voma
