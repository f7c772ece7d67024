#pragma once
// The language-model services' API keys, each in the secure key store under
// "voma_ai_key_" and the service's name, and nowhere else.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "domain/ai/ai_settings.h"

namespace voma {

class SecretStore;

std::string aiKeyEntry(AiVendor vendor);
QCoro::Task<std::optional<std::string>> readAiKey(SecretStore& store, AiVendor vendor);
// Stores the key trimmed of surrounding white space.
QCoro::Task<> writeAiKey(SecretStore& store, AiVendor vendor, std::string key);
QCoro::Task<> deleteAiKey(SecretStore& store, AiVendor vendor);

}  // namespace voma
