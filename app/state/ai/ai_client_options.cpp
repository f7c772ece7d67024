#include "state/ai/ai_client_options.h"

namespace voma {
namespace {

AiClientOptions& options() {
  static AiClientOptions held;
  return held;
}

}  // namespace

const AiClientOptions& aiClientOptions() { return options(); }

void setAiClientOptions(AiClientOptions given) { options() = std::move(given); }

AiCompleter defaultAiCompleter() {
  return [](std::string key, AiOutbound outbound, AiVendorPrefs prefs, AiVendor vendor) -> QCoro::Task<std::string> {
    AiLedgerClient client(aiClientOptions());
    co_return co_await client.complete(std::move(key), std::move(outbound), std::move(prefs), vendor);
  };
}

}  // namespace voma
