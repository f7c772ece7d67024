// What is sealed on the device: key wraps, row envelopes, profile seals and the
// stored sync secrets, read as they are stored and, sealed here first, as what
// they hold once opened.
#include <exception>
#include <optional>
#include <string>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/book_crypto.h"
#include "domain/crypto/profile_seal.h"
#include "domain/fuzz/round_trip.h"

namespace voma::fuzz {
namespace {

constexpr std::string_view kName = "seals";
const Bytes kKey(BookCrypto::kKeySize, 0x5a);

void syncSecret(std::string_view stored) {
  for (const std::optional<Bytes>& appKey : {std::optional<Bytes>(), std::optional<Bytes>(kKey)}) {
    for (const bool lockOn : {false, true}) {
      try {
        (void)openSyncSecret(stored, appKey, lockOn);
      } catch (const std::exception&) {
        // refused
      }
    }
  }
}

}  // namespace

void fuzzSeals(std::string_view input) {
  (void)base64ToBytes(input);
  (void)BookCrypto::unwrapKey(kKey, input);
  (void)openLocalProfile(input, kKey);
  (void)isSyncSecretEnvelope(input);
  syncSecret(input);
  const Json json = parseInput(input);
  if (!json.is_discarded()) (void)BookCrypto::open(kKey, json);

  const Bytes bytes(input.begin(), input.end());
  const std::string wrap = BookCrypto::wrapKey(kKey, bytes);
  if (BookCrypto::unwrapKey(kKey, wrap) != bytes) broken(kName, "a key wrap does not open to what it holds");
  (void)openLocalProfile(Json{{"v", 1}, {"kind", "app"}, {"wrap", wrap}}.dump(), kKey);
  syncSecret(Json{{"v", 2}, {"kind", "app"}, {"wrap", wrap}}.dump());
}

}  // namespace voma::fuzz
