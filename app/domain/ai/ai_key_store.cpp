/*
 * Reads, writes and removes one API key per service in the secret store, with aiKeyEntry as the
 * shared source of the entry name.
 */
#include "domain/ai/ai_key_store.h"

#include "domain/crypto/secret_store.h"

namespace voma {
namespace {

// Text of nothing but blanks becomes empty; past that check a last non-blank character must exist,
// so the length cannot wrap.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string aiKeyEntry(AiVendor vendor) { return "voma_ai_key_" + std::string(aiVendorName(vendor)); }

QCoro::Task<std::optional<std::string>> readAiKey(SecretStore& store, AiVendor vendor) {
  co_return co_await store.read(aiKeyEntry(vendor));
}

QCoro::Task<> writeAiKey(SecretStore& store, AiVendor vendor, std::string key) {
  co_await store.write(aiKeyEntry(vendor), trimmed(key));
}

QCoro::Task<> deleteAiKey(SecretStore& store, AiVendor vendor) { co_await store.remove(aiKeyEntry(vendor)); }

}  // namespace voma
