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
    // Called apart from the co_await: this compiler destroys a coroutine's by-value
    // arguments twice when the call sits inside the co_await expression.
    QCoro::Task<std::string> asking = client.complete(std::move(key), std::move(outbound), std::move(prefs), vendor);
    co_return co_await std::move(asking);
  };
}

}  // namespace voma
