// Replies of the exchange-rate service and the rates a book keeps.
#include <string>
#include <variant>

#include "domain/fuzz/round_trip.h"
#include "domain/money/fx.h"

namespace voma::fuzz {

void fuzzRates(std::string_view input) {
  constexpr std::string_view kName = "rates";
  // The first two bytes give the HTTP status (0 for none), the rest is the body.
  int status = 0;
  if (input.size() >= 2) {
    status = (static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1])) % 600;
    input.remove_prefix(2);
  }
  const FxFetchOutcome outcome = fxOutcomeFromReply(status, input);
  if (const auto* fetch = std::get_if<FxFetch>(&outcome); fetch && !fetch->rates.contains("USD")) {
    broken(kName, "a fetch without the dollar");
  }

  const Json json = parseInput(input);
  if (json.is_discarded()) return;
  (void)readRateMap(&json);
  readBack<BookFx>(kName, "BookFx", json);
  readBack<FxFailure>(kName, "FxFailure", json);
}

}  // namespace voma::fuzz
