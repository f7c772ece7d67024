#pragma once
// A book's exchange rates, kept as units of each currency per one US dollar, and
// the conversions, text forms and hand-typed rates built on them. Pure; the fetch
// from the rate service lives in fx_client.h.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

using RateMap = std::map<std::string, double>;

struct BookFxChanges {
  std::optional<RateMap> autoPerUsd;
  std::optional<RateMap> manualPerUsd;
  std::optional<std::map<std::string, std::int64_t>> manualAt;
  std::optional<std::int64_t> nextUpdateUnix;
  std::optional<std::int64_t> updatedUnix;
  std::optional<bool> useProvider;
  std::optional<std::int64_t> providerAt;
};

struct BookFx {
  RateMap autoPerUsd;    // fetched
  RateMap manualPerUsd;  // typed by hand; wins over fetched and built-in rates
  std::map<std::string, std::int64_t> manualAt;  // ms of each manual rate's last change
  std::int64_t nextUpdateUnix = 0;  // provider's next update, seconds; 0 = unknown
  std::int64_t updatedUnix = 0;     // provider's time of the fetched rates, seconds; 0 = never
  bool useProvider = false;
  std::int64_t providerAt = 0;  // ms of the last change of useProvider

  // Lenient: anything but an object reads as the empty record; only a
  // non-boolean "provider" fails (type error).
  static BookFx fromJson(const Json& obj);
  Json toJson() const;
  BookFx copyWith(const BookFxChanges& changes) const;
  bool operator==(const BookFx&) const = default;

  std::optional<double> perUsd(std::string_view code) const;
  bool isManual(std::string_view code) const;
};

// The built-in rates: every world currency but KPW, then the crypto currencies.
const std::vector<std::pair<std::string_view, double>>& fallbackPerUsdTable();
std::optional<double> fallbackPerUsd(std::string_view code);

// Reads a map of rates the lenient way: known codes (upper-cased) with a value
// above 0, given as a number or as text that parses as a finite real.
RateMap readRateMap(const Json* value);

struct FxFetch {
  RateMap rates;  // always holds "USD"
  std::int64_t nextUpdateUnix = 0;
  std::int64_t lastUpdateUnix = 0;
  bool operator==(const FxFetch&) const = default;
};

struct FxFailure {
  std::string reason = "failed";
  std::optional<std::int64_t> code;  // HTTP status
  std::string message;

  static FxFailure fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const FxFailure&) const = default;
};

using FxFetchOutcome = std::variant<FxFetch, FxFailure>;

// The outcome of a reply whose body is already known to be valid UTF-8; status 0
// means the reply carried none.
FxFetchOutcome fxOutcomeFromReply(int status, std::string_view body);

struct CrossManualFx {
  std::string code;
  double rate = 0;  // units of the book's base currency per one unit of code
  bool operator==(const CrossManualFx&) const = default;
};

std::optional<double> fxQuote(std::string_view source, std::string_view target, const BookFx& fx);
std::optional<std::int64_t> fxConvertUnits(std::int64_t amount, std::string_view source, std::string_view target,
                                           const BookFx& fx);
// The major-unit rate two amounts imply; none when the source amount is 0.
std::optional<double> unitsRate(std::int64_t sourceUnits, std::int64_t targetUnits, std::string_view source,
                                std::string_view target);
bool fxNeedsFine(std::string_view a, std::string_view b);
std::string formatFx(double rate, bool fine = false);
std::string formatFxApprox(double rate, bool fine = false);
std::optional<double> manualPerUsdFor(const BookFx& fx, std::string_view code, std::string_view other, double rate);
std::optional<CrossManualFx> manualFxFromCross(std::string_view base, std::string_view source, const BookFx& fx,
                                               std::string_view target, double rate);

}  // namespace voma
