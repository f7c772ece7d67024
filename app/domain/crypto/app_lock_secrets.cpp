/*
 * Makes and opens two stored forms: a seal that holds the app key under a key derived from a
 * recovery code, and an envelope that holds a sync secret under the app key. Sealing stores its
 * fresh salt beside the wrapped key, so that opening can derive the same key again. The readers of
 * sync secrets parse the stored text, decide whether it is an envelope, and throw SyncLocked when
 * that does not fit the state of the lock.
 */
#include "domain/crypto/app_lock_secrets.h"

#include <unicode/ustring.h>

#include <array>

#include "domain/common/json.h"
#include "domain/common/json_many_keys.h"

namespace voma {
namespace {

constexpr std::string_view kRecoveryAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t kRecoveryBytes = 20;

// Measures without converting: with no destination, ICU reports a buffer overflow for valid
// non-empty text, so only the two errors that mean bad input count here.
bool isUtf8(const Bytes& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                &status);
  return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR;
}

// Read through sorted maps: a stored text may be a plain sync state with a key per
// record, which the order-keeping record JSON type would read in quadratic time.
nlohmann::json parsed(std::string_view text) {
  // Malformed text gives a discarded value instead of an exception; isEnvelope then says no to it,
  // as it is no object.
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace

std::string generateRecoveryCode() {
  Bytes bytes = BookCrypto::randomBytes(kRecoveryBytes);
  std::string code;
  // 160 bits read most significant first, 5 at a time.
  for (std::size_t symbol = 0; symbol < kRecoveryBytes * 8 / 5; ++symbol) {
    if (symbol > 0 && symbol % 4 == 0) code += '-';
    unsigned value = 0;
    for (std::size_t bit = symbol * 5; bit < symbol * 5 + 5; ++bit) {
      // Takes bit 0 as the top bit of byte 0. Symbol 1 covers bits 5 to 9: the low three bits of
      // byte 0, then the top two of byte 1.
      value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    code += kRecoveryAlphabet[value];
  }
  // These bytes are the recovery code in another form, so they are not left in freed memory.
  wipeBytes(bytes);
  return code;
}

std::string sealRecovery(std::string_view recoveryCode, const Bytes& appKey) {
  const Bytes salt = BookCrypto::randomBytes(BookCrypto::kSaltSize);
  Bytes key = BookCrypto::recoveryKey(recoveryCode, salt);
  Json seal = Json::object();
  seal["salt"] = bytesToBase64(salt);
  seal["wrap"] = BookCrypto::wrapKey(key, appKey);
  wipeBytes(key);
  return seal.dump();
}

std::optional<Bytes> openRecovery(std::string_view recoveryCode, std::string_view sealText) {
  // A salt of the wrong length makes recoveryKey throw; the handler turns that into the same empty
  // result as a wrong code.
  try {
    const nlohmann::json seal = parsed(sealText);
    if (!seal.is_object()) return std::nullopt;
    const auto salt = seal.find("salt");
    const auto wrap = seal.find("wrap");
    if (salt == seal.end() || wrap == seal.end() || !salt->is_string() || !wrap->is_string()) return std::nullopt;
    const auto saltBytes = base64ToBytes(salt->get<std::string>());
    if (!saltBytes) return std::nullopt;
    Bytes key = BookCrypto::recoveryKey(recoveryCode, *saltBytes);
    auto appKey = BookCrypto::unwrapKey(key, wrap->get<std::string>());
    wipeBytes(key);
    return appKey;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string protectSyncSecret(std::string_view secret, const Bytes& appKey) {
  Bytes plain(secret.begin(), secret.end());
  Json envelope = Json::object();
  envelope["v"] = 2;
  envelope["kind"] = "app";
  envelope["wrap"] = BookCrypto::wrapKey(appKey, plain);
  wipeBytes(plain);
  return envelope.dump();
}

namespace {

bool isEnvelope(const nlohmann::json& envelope) {
  if (!envelope.is_object()) return false;
  const auto version = envelope.find("v");
  // Compared as a number, so a stored 2.0 passes as well as 2.
  const auto kind = envelope.find("kind");
  return version != envelope.end() && version->is_number() && *version == 2 && kind != envelope.end() &&
         kind->is_string() && *kind == "app";
}

// The secret an envelope wraps under the app key.
std::string unwrapped(const nlohmann::json& envelope, const Bytes& appKey) {
  const auto wrap = envelope.find("wrap");
  if (wrap == envelope.end() || !wrap->is_string()) throw SyncLocked();
  auto plain = BookCrypto::unwrapKey(appKey, wrap->get<std::string>());
  if (!plain) throw SyncLocked();
  // The wrap holds plain bytes of any kind, so the check comes before they become text, and the
  // bytes are wiped on this path too.
  if (!isUtf8(*plain)) {
    wipeBytes(*plain);
    throw std::runtime_error("Sync secret is not UTF-8");
  }
  std::string secret(plain->begin(), plain->end());
  wipeBytes(*plain);
  return secret;
}

}  // namespace

bool isSyncSecretEnvelope(std::string_view stored) { return isEnvelope(parsed(stored)); }

std::string openSyncSecret(std::string_view stored, const std::optional<Bytes>& appKey, bool appLockOn) {
  const nlohmann::json read = parsed(stored);
  const bool envelope = isEnvelope(read);
  if (!appLockOn) {
    // An envelope while the lock is off is refused rather than handed out as if its JSON were the
    // secret.
    if (envelope) throw SyncLocked();
    return std::string(stored);
  }
  // With the lock on, a plain value is refused even when the app key is at hand.
  if (!envelope || !appKey) throw SyncLocked();
  return unwrapped(read, *appKey);
}

Json openSyncSecretManyKeys(std::string_view stored, const std::optional<Bytes>& appKey, bool appLockOn) {
  nlohmann::json read = parsed(stored);
  const bool envelope = isEnvelope(read);
  if (!appLockOn) {
    if (envelope) throw SyncLocked();
    // A plain secret is the stored text: what the check read is the value.
    if (read.is_discarded()) return parseJsonManyKeys(stored);  // throws as it does
    return jsonManyKeysFrom(std::move(read));
  }
  if (!envelope || !appKey) throw SyncLocked();
  return parseJsonManyKeys(unwrapped(read, *appKey));
}

std::int64_t clampAppLockGrace(std::int64_t seconds) {
  // Matches exactly and does not round to the nearest choice: 60 stays 60, while 59 and 1000 both
  // give 15.
  for (const std::int64_t allowed : kAppLockGraceChoices) {
    if (allowed == seconds) return seconds;
  }
  return 15;
}

Json bookLockEntry(const BookLockValues& values) {
  Json entry = Json::object();
  if (values.on) entry["on"] = true;
  entry["bio"] = values.bio;
  entry["grace"] = values.grace;
  entry["destroy"] = values.destroy;
  entry["fails"] = values.fails;
  entry["until"] = values.until;
  return entry;
}

}  // namespace voma
