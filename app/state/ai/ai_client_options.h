#pragma once
// How the program's requests to the language-model services are made: the
// platform's defaults, unless a test trusts its own loopback certificate.
#include <QCoro/QCoroTask>
#include <functional>
#include <string>

#include "domain/ai/ai_ledger_client.h"

namespace voma {

// One request to a service: the answer text, or AiClientException.
using AiCompleter = std::function<QCoro::Task<std::string>(std::string key, AiOutbound outbound, AiVendorPrefs prefs,
                                                           AiVendor vendor)>;

const AiClientOptions& aiClientOptions();
void setAiClientOptions(AiClientOptions options);
// A new client per request, as every caller wants.
AiCompleter defaultAiCompleter();

}  // namespace voma
