/*
 * Seals and opens short byte strings with a stored key, once the user's login password has been
 * checked. seal and open take the same path: the key store must be reachable, the password
 * verified, the key read, and only then is the secret box made or opened. The first step that
 * fails ends the call with its status word and no bytes.
 */
#include "linux_hardware_key.h"

#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include "window_password_prompt.h"

namespace voma {
namespace {

// Sealed bytes: nonce, then the secret box. The app key and its seal are small;
// anything far larger was never made here.
constexpr std::size_t kMaxPacked = 4096;

// Clears the key's memory on every way out of a scope; seal and open wrap the key before they look
// at the outcome.
struct WipedKey {
  std::vector<unsigned char> bytes;
  ~WipedKey() {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
  }
};

KeyBytes box(const std::vector<unsigned char>& key, const KeyBytes& plain) {
  // 24 bytes of nonce and 16 of authentication tag come on top: 32 plain bytes give 72. The nonce
  // is drawn anew for each seal, because repeating one under the same key would break the
  // encryption.
  KeyBytes packed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(packed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(packed.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), packed.data(),
                        key.data());
  return packed;
}

std::optional<KeyBytes> unbox(const std::vector<unsigned char>& key, const KeyBytes& packed) {
  constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // The lower bound keeps the subtraction below from wrapping around; exactly 40 bytes open to an
  // empty text.
  if (packed.size() < overhead || packed.size() > kMaxPacked) return std::nullopt;
  KeyBytes plain(packed.size() - overhead);
  if (crypto_secretbox_open_easy(plain.data(), packed.data() + crypto_secretbox_NONCEBYTES,
                                 packed.size() - crypto_secretbox_NONCEBYTES, packed.data(), key.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace

std::string loginUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found left null, so both are checked. pw_name points into
  // buffer and is copied into the returned string.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->pw_name != nullptr ? found->pw_name : "";
}

LinuxHardwareKey::LinuxHardwareKey(LinuxKeySettings settings, std::shared_ptr<PasswordPrompt> prompt)
    : settings_(std::move(settings)), prompt_(std::move(prompt)) {
  if (sodium_init() < 0) settings_.userName.clear();
  if (settings_.userName.empty()) settings_.userName = loginUserName();
}

bool LinuxHardwareKey::available() {
  return loginCheckCanStart(settings_.pamService, settings_.userName) && key_.reachable();
}

HardwareKeyReply LinuxHardwareKey::seal(const KeyBytes& plain) {
  // No prompt for a store that could not keep the key anyway.
  if (!key_.reachable()) return {"unavailable", {}};
  const LoginCheck check = checkLoginPassword(settings_.pamService, settings_.userName, *prompt_);
  if (check != LoginCheck::verified) return {loginCheckStatusWord(check), {}};
  SecretServiceKey::Read read = key_.readOrCreate();
  const WipedKey key{std::move(read.key)};
  if (read.outcome != SecretServiceKey::Outcome::found) return {"unavailable", {}};
  return {"ok", box(key.bytes, plain)};
}

HardwareKeyReply LinuxHardwareKey::open(const KeyBytes& packed) {
  if (!key_.reachable()) return {"unavailable", {}};
  const LoginCheck check = checkLoginPassword(settings_.pamService, settings_.userName, *prompt_);
  if (check != LoginCheck::verified) return {loginCheckStatusWord(check), {}};
  // Only reads: a newly made key could not open an existing seal.
  SecretServiceKey::Read read = key_.read();
  const WipedKey key{std::move(read.key)};
  // Kept apart from a missing key, as "invalidated" would declare the seal lost when the store
  // merely did not answer.
  if (read.outcome == SecretServiceKey::Outcome::unreachable) return {"unavailable", {}};
  if (read.outcome == SecretServiceKey::Outcome::missing) return {"invalidated", {}};
  std::optional<KeyBytes> plain = unbox(key.bytes, packed);
  if (!plain) return {"invalidated", {}};
  return {"ok", std::move(*plain)};
}

bool LinuxHardwareKey::deleteKey() { return key_.remove(); }

std::unique_ptr<HardwareKeyProvider> platformHardwareKeyProvider() {
  return std::make_unique<LinuxHardwareKey>(LinuxKeySettings{}, std::make_shared<WindowPasswordPrompt>());
}

}  // namespace voma
