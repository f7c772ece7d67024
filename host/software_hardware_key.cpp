/*
 * Seals and opens bytes with a key kept as Base64 text in a file. seal() makes the key when none
 * can be read, while open() answers "invalidated" then, since a fresh key could not open an
 * earlier seal. A forced status answers both before the file is touched. The environment decides
 * whether this provider or the platform's is used.
 */
#include "software_hardware_key.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "domain/crypto/book_crypto.h"

namespace voma {

SoftwareHardwareKey::SoftwareHardwareKey(std::filesystem::path keyFile, std::string forcedStatus)
    : keyFile_(std::move(keyFile)), forcedStatus_(std::move(forcedStatus)) {}

std::optional<KeyBytes> SoftwareHardwareKey::readKey_() const {
  std::ifstream in(keyFile_);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto key = base64ToBytes(text);
  // A file of the wrong length counts as no key, so the next seal() replaces it.
  if (!key || key->size() != BookCrypto::kKeySize) return std::nullopt;
  return key;
}

HardwareKeyReply SoftwareHardwareKey::seal(const KeyBytes& plain) {
  if (!forcedStatus_.empty()) return {forcedStatus_, {}};
  auto key = readKey_();
  if (!key) {
    key = BookCrypto::newBmk();
    std::ofstream out(keyFile_, std::ios::trunc);
    out << bytesToBase64(*key);
    // A failed open or write of the stream shows up here, before anything is sealed with a key
    // that was not stored.
    if (!out.flush()) return {"unavailable", {}};
    std::error_code error;
    std::filesystem::permissions(keyFile_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);
  }
  const std::string wrap = BookCrypto::wrapKey(*key, plain);
  return {"ok", KeyBytes(wrap.begin(), wrap.end())};
}

HardwareKeyReply SoftwareHardwareKey::open(const KeyBytes& packed) {
  if (!forcedStatus_.empty()) return {forcedStatus_, {}};
  const auto key = readKey_();
  if (!key) return {"invalidated", {}};
  auto plain = BookCrypto::unwrapKey(*key, std::string(packed.begin(), packed.end()));
  if (!plain) return {"invalidated", {}};
  return {"ok", std::move(*plain)};
}

bool SoftwareHardwareKey::deleteKey() {
  // A missing file sets no error, so deleting an absent key succeeds.
  std::error_code error;
  std::filesystem::remove(keyFile_, error);
  return !error;
}

std::unique_ptr<HardwareKeyProvider> hardwareKeyProviderForThisRun() {
  const char* keyFile = std::getenv("VOMA_TEST_HARDWARE_KEY_FILE");
  if (keyFile == nullptr || *keyFile == '\0') return platformHardwareKeyProvider();
  const char* status = std::getenv("VOMA_TEST_HARDWARE_KEY_STATUS");
  return std::make_unique<SoftwareHardwareKey>(keyFile, status != nullptr ? status : "");
}

}  // namespace voma
