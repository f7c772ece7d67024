#pragma once
// The formats and rules of the app lock: the recovery code and its seal, the
// envelope that protects the sync client's stored secrets under the app key, the
// allowed grace periods and the per-book lock entry. Sealing and opening with a
// recovery code run Argon2id (tens of MiB, a noticeable fraction of a second):
// callers run them off the UI thread.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"
#include "domain/platform/hardware_auth.h"
#include "domain/common/json_fwd.h"
#include "domain/sync/sync_locked.h"

namespace voma {

// Secure-store entries of the app key's two seals.
inline constexpr const char* kAppKeyHardwareEntry = "voma_app_key_hw";
inline constexpr const char* kAppKeyRecoveryEntry = "voma_app_key_recovery";


struct AppLockEnableResult {
  std::optional<std::string> recoveryCode;  // only when the lock was turned on
  HardwareAuth status = HardwareAuth::ok;
};

// 160 random bits as 32 symbols of "ABCDEFGHJKLMNPQRSTUVWXYZ23456789", in 8 groups
// of 4 joined by "-".
std::string generateRecoveryCode();

// {salt, wrap}: the app key wrapped under the key derived from the code and a
// fresh salt.
std::string sealRecovery(std::string_view recoveryCode, const Bytes& appKey);
// The app key, or nothing for a wrong code or a damaged seal. The code may be
// typed in any case, with spaces, dashes or no separators.
std::optional<Bytes> openRecovery(std::string_view recoveryCode, std::string_view sealText);

// {v: 2, kind: "app", wrap}: the secret's UTF-8 bytes wrapped under the app key.
std::string protectSyncSecret(std::string_view secret, const Bytes& appKey);
bool isSyncSecretEnvelope(std::string_view stored);
// The stored secret. With the lock on only an envelope opened with the app key
// is handed out; with it off only a plain value. Every other case throws
// SyncLocked; unwrapped bytes that are not UTF-8 throw std::runtime_error.
std::string openSyncSecret(std::string_view stored, const std::optional<Bytes>& appKey, bool appLockOn);
// parseJsonManyKeys of that secret, the stored text read once: a plain secret of a
// large book is megabytes of JSON.
Json openSyncSecretManyKeys(std::string_view stored, const std::optional<Bytes>& appKey, bool appLockOn);

// The times after leaving the app that it may lock, in seconds.
inline constexpr std::array<std::int64_t, 6> kAppLockGraceChoices{0, 15, 30, 60, 300, 900};

// One of the offered times; any other value gives 15.
std::int64_t clampAppLockGrace(std::int64_t seconds);

struct BookLockValues {
  bool on = false;
  bool bio = false;
  std::int64_t grace = 15;
  bool destroy = false;
  std::int64_t fails = 0;
  std::int64_t until = 0;  // milliseconds since the epoch; 0 for none
};
// {on (only when true), bio, grace, destroy, fails, until}.
Json bookLockEntry(const BookLockValues& values);

}  // namespace voma
