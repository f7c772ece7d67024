/*
 * Converts the device identity between its struct and the JSON text it is stored as, and mints new
 * ones. The two 32-byte seeds are the root of an identity: both public keys can be derived from
 * them, so a stored text without public keys still loads, while one without a usable seed does
 * not. Reading reports every rejected text as nothing, without saying which field failed.
 */
#include "domain/sync/sync_device.h"

#include "domain/common/json.h"
#include "domain/sync/sync_transport.h"

namespace voma {
namespace {

// A missing field, a value that is no string, undecodable base64 and a wrong length all end alike
// in nothing, so a caller has one case to handle.
std::optional<Bytes> seedOf(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  std::optional<Bytes> seed = base64ToBytes(it->get<std::string>());
  if (!seed || seed->size() != 32) return std::nullopt;
  return seed;
}

// An empty stored string counts as missing and yields the fallback too.
std::string textOr(const Json& obj, const char* key, std::string fallback) {
  const auto it = obj.find(key);
  if (it != obj.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  return fallback;
}

}  // namespace

DeviceCard SyncDevice::card() const { return DeviceCard{id, "human", signPub, encPub}; }

std::string SyncDevice::toText() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["signSeed"] = bytesToBase64(signSeed);
  obj["encSeed"] = bytesToBase64(encSeed);
  obj["signPub"] = signPub;
  obj["encPub"] = encPub;
  return obj.dump();
}

std::optional<SyncDevice> syncDeviceFromText(std::string_view text) {
  // With exceptions switched off, malformed text gives a discarded value, which is no object and
  // so fails the next check.
  const Json obj = Json::parse(text, nullptr, false);
  if (!obj.is_object()) return std::nullopt;
  const auto id = obj.find("id");
  if (id == obj.end() || !id->is_string() || !validSyncId(id->get<std::string>())) return std::nullopt;
  std::optional<Bytes> signSeed = seedOf(obj, "signSeed");
  std::optional<Bytes> encSeed = seedOf(obj, "encSeed");
  if (!signSeed || !encSeed) return std::nullopt;
  SyncDevice device{id->get<std::string>(), std::move(*signSeed), std::move(*encSeed), {}, {}};
  device.signPub = textOr(obj, "signPub", bytesToBase64(syncSignPublicKey(device.signSeed)));
  device.encPub = textOr(obj, "encPub", bytesToBase64(syncEncPublicKey(device.encSeed)));
  return device;
}

SyncDevice mintSyncDevice() {
  SyncDevice device;
  device.signSeed = BookCrypto::randomBytes(32);
  device.encSeed = BookCrypto::randomBytes(32);
  const Bytes idBytes = BookCrypto::randomBytes(8);
  device.id = "d" + syncHex(std::string_view(reinterpret_cast<const char*>(idBytes.data()), idBytes.size()));
  device.signPub = bytesToBase64(syncSignPublicKey(device.signSeed));
  device.encPub = bytesToBase64(syncEncPublicKey(device.encSeed));
  return device;
}

}  // namespace voma
