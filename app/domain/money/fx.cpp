/*
 * Turns rates held as units per US dollar into quotes, converted amounts, text and new hand-typed
 * rates. Stored JSON and the service's reply both pass through readRateMap, which filters out
 * unusable entries. BookFx::perUsd then chooses one rate per code, and fxQuote divides two of them
 * to get a cross rate, on which fxConvertUnits and manualFxFromCross build. Bad input gives an
 * empty optional, an empty text or an FxFailure, so callers must test the result before using it.
 * The functions share no changing state, and copyWith returns a new record.
 */
#include "domain/money/fx.h"

#include <array>
#include <charconv>
#include <cmath>

#include "domain/money/currencies.h"
#include "domain/common/json_read.h"
#include "domain/money/money.h"

namespace voma {

namespace {

bool isPositiveFinite(double value) { return std::isfinite(value) && value > 0; }

// A real written as text: optional blanks around it, an optional leading sign.
std::optional<double> parseReal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  // std::from_chars accepts a leading minus but neither a plus nor blanks, so those are removed
  // first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "1.5x" stops at the x and gives none. The words "inf" and
  // "nan" do parse, which is why readRateMap tests the value again.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> rateValue(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseReal(value.get_ref<const std::string&>());
  // Booleans, null, arrays and objects dump to text such as "true" or "[1]", which does not parse,
  // so they give none.
  return parseReal(value.dump());
}

// A missing or unreadable number becomes 0, which the time fields use for unknown or never.
std::int64_t numberOrZero(const Json* value) { return value ? truncatedNumber(*value).value_or(0) : 0; }

// The object test lets fxOutcomeFromReply pass in a body that failed to parse.
const Json* member(const Json& obj, std::string_view key) {
  return obj.is_object() ? presentValue(obj, key) : nullptr;
}

Json rateMapJson(const RateMap& map) {
  Json obj = Json::object();
  for (const auto& [code, rate] : map) obj[code] = rate;
  return obj;
}

std::string textOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::optional<double> fallbackPerUsd(std::string_view code) {
  const std::string upper = upperAscii(code);
  // The comparison is exact, so a table code must be in upper case to be found.
  for (const auto& [known, rate] : fallbackPerUsdTable()) {
    if (known == upper) return rate;
  }
  return std::nullopt;
}

RateMap readRateMap(const Json* value) {
  RateMap rates;
  if (!value || !value->is_object()) return rates;
  for (const auto& [key, entry] : value->items()) {
    const std::string code = upperAscii(key);
    const std::optional<double> rate = rateValue(entry);
    // A bad entry is dropped alone and the others still count. Keys differing only in case merge,
    // and the one read last wins.
    if (currencyByCode(code) && rate && isPositiveFinite(*rate)) rates[code] = *rate;
  }
  return rates;
}

BookFx BookFx::fromJson(const Json& obj) {
  BookFx fx;
  if (!obj.is_object()) return fx;
  fx.autoPerUsd = readRateMap(presentValue(obj, "auto"));
  fx.manualPerUsd = readRateMap(presentValue(obj, "manual"));
  if (const Json* times = presentValue(obj, "manualAt"); times && times->is_object()) {
    for (const auto& [key, entry] : times->items()) {
      const auto millis = truncatedNumber(entry);
      // A time below 1 is dropped, which leaves that code without an entry.
      if (millis && *millis >= 1) fx.manualAt[upperAscii(key)] = *millis;
    }
  }
  fx.nextUpdateUnix = numberOrZero(presentValue(obj, "next"));
  fx.updatedUnix = numberOrZero(presentValue(obj, "at"));
  fx.useProvider = readBool(obj, "provider");
  fx.providerAt = numberOrZero(presentValue(obj, "providerAt"));
  return fx;
}

Json BookFx::toJson() const {
  Json obj = Json::object();
  obj["auto"] = rateMapJson(autoPerUsd);
  obj["manual"] = rateMapJson(manualPerUsd);
  // An empty manualAt and a zero providerAt are left out; fromJson gets the same defaults from
  // their absence.
  if (!manualAt.empty()) {
    Json times = Json::object();
    for (const auto& [code, millis] : manualAt) times[code] = millis;
    obj["manualAt"] = std::move(times);
  }
  obj["next"] = nextUpdateUnix;
  obj["at"] = updatedUnix;
  obj["provider"] = useProvider;
  if (providerAt > 0) obj["providerAt"] = providerAt;
  return obj;
}

// Only the fields set in the changes are replaced. A map is replaced whole, not merged, so a set
// but empty map clears the old one.
BookFx BookFx::copyWith(const BookFxChanges& c) const {
  BookFx copy = *this;
  if (c.autoPerUsd) copy.autoPerUsd = *c.autoPerUsd;
  if (c.manualPerUsd) copy.manualPerUsd = *c.manualPerUsd;
  if (c.manualAt) copy.manualAt = *c.manualAt;
  if (c.nextUpdateUnix) copy.nextUpdateUnix = *c.nextUpdateUnix;
  if (c.updatedUnix) copy.updatedUnix = *c.updatedUnix;
  if (c.useProvider) copy.useProvider = *c.useProvider;
  if (c.providerAt) copy.providerAt = *c.providerAt;
  return copy;
}

// Looks in the manual rates, then the fetched ones, then the built-in table. An entry that is not
// above 0 is passed over and the next source is tried.
std::optional<double> BookFx::perUsd(std::string_view code) const {
  const std::string upper = upperAscii(code);
  for (const RateMap* map : {&manualPerUsd, &autoPerUsd}) {
    const auto found = map->find(upper);
    if (found != map->end() && found->second > 0) return found->second;
  }
  return fallbackPerUsd(upper);
}

bool BookFx::isManual(std::string_view code) const { return manualPerUsd.contains(upperAscii(code)); }

FxFailure FxFailure::fromJson(const Json& obj) {
  FxFailure failure;
  failure.reason = readText(obj, "reason", "failed");
  if (const Json* code = presentValue(obj, "code")) failure.code = truncatedNumber(*code);
  failure.message = readText(obj, "message");
  return failure;
}

Json FxFailure::toJson() const {
  Json obj = Json::object();
  obj["reason"] = reason;
  putIfPresent(obj, "code", code);
  if (!message.empty()) obj["message"] = message;
  return obj;
}

FxFetchOutcome fxOutcomeFromReply(int status, std::string_view body) {
  // With exceptions turned off, a malformed body gives a discarded value. That is not an object,
  // so it skips the success branch and ends as a failure.
  const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
  if (json.is_object() && json.value("result", Json()) == "success") {
    const RateMap kept = readRateMap(member(json, "conversion_rates"));
    if (!kept.empty()) {
      FxFetch fetch;
      // Set before the copy so that "USD" is present even when the reply omits it; a USD rate in
      // the reply overwrites it.
      fetch.rates["USD"] = 1.0;
      for (const auto& [code, rate] : kept) fetch.rates[code] = rate;
      fetch.nextUpdateUnix = numberOrZero(member(json, "time_next_update_unix"));
      fetch.lastUpdateUnix = numberOrZero(member(json, "time_last_update_unix"));
      return fetch;
    }
  }
  FxFailure failure;
  if (const Json* errorType = member(json, "error-type")) {
    failure.reason = failure.message = textOf(*errorType);
  } else {
    // Without an error text from the service, a reply with any HTTP status, even 200 with no
    // usable rates, reads as "http".
    failure.reason = status != 0 ? "http" : "failed";
  }
  if (status != 0) failure.code = status;
  return failure;
}

// Gives units of target per one unit of source. With 0.8 EUR and 160 JPY per dollar, EUR to JPY is
// 160 / 0.8 = 200. Equal codes give none, not 1, so callers handle that case themselves.
std::optional<double> fxQuote(std::string_view source, std::string_view target, const BookFx& fx) {
  if (upperAscii(source) == upperAscii(target)) return std::nullopt;
  const auto from = fx.perUsd(source);
  const auto to = fx.perUsd(target);
  if (!from || !to || *from == 0) return std::nullopt;
  return *to / *from;
}

std::optional<std::int64_t> fxConvertUnits(std::int64_t amount, std::string_view source, std::string_view target,
                                           const BookFx& fx) {
  if (amount <= 0) return std::nullopt;
  const auto quote = fxQuote(source, target, fx);
  if (!quote) return std::nullopt;
  const auto converted = scaledUnits(amount, *quote, unitsScale(source, target));
  // A small amount can come out as 0 units; that counts as no conversion.
  if (!converted || *converted <= 0) return std::nullopt;
  return converted;
}

std::optional<double> unitsRate(std::int64_t sourceUnits, std::int64_t targetUnits, std::string_view source,
                                std::string_view target) {
  if (sourceUnits == 0) return std::nullopt;
  // Dividing by the scale undoes the difference in decimals. From a two-decimal to a zero-decimal
  // currency the scale is 0.01, so 1000 and 2000 units give 2 / 0.01 = 200.
  return static_cast<double>(targetUnits) / static_cast<double>(sourceUnits) / unitsScale(source, target);
}

bool fxNeedsFine(std::string_view a, std::string_view b) { return currencyDecimals(a) == 8 || currencyDecimals(b) == 8; }

std::string formatFx(double rate, bool fine) {
  if (!isPositiveFinite(rate)) return {};
  int decimals = 6;
  const bool trim = fine && rate < 0.01;
  // Six decimals would leave few digits of a small rate, so the fine form adds more and then trims
  // zeros. For 0.00002345 the first threshold reached is 1e-5 at index 2, giving 8 decimals and
  // all four digits.
  if (trim) {
    // The first d of 6..11 with rate ≥ 10^-(d-3), else 12.
    constexpr std::array<double, 6> kThresholds{1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
    decimals = 12;
    for (std::size_t i = 0; i < kThresholds.size(); ++i) {
      if (rate >= kThresholds[i]) {
        decimals = 6 + static_cast<int>(i);
        break;
      }
    }
  }
  // Room for the largest finite double written out in full.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rate, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return {};
  std::string text(buffer.data(), result.ptr);
  if (trim) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The loop above stops at the point, so a rate that rounds to all zeros ends as "0", not as an
    // empty text.
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::string formatFxApprox(double rate, bool fine) {
  const std::string text = formatFx(rate, fine);
  return text.empty() ? text : "≈ " + text;
}

// Here rate means units of other per one unit of code. With other at 0.8 per dollar and a rate of
// 0.005, the result is 0.8 / 0.005 = 160 per dollar. Once stored as manual, it makes fxQuote from
// code to other return the typed rate, up to rounding.
std::optional<double> manualPerUsdFor(const BookFx& fx, std::string_view code, std::string_view other, double rate) {
  if (!isPositiveFinite(rate) || upperAscii(code) == upperAscii(other)) return std::nullopt;
  const auto otherRate = fx.perUsd(other);
  if (!otherRate) return std::nullopt;
  return *otherRate / rate;
}

// The typed rate is units of target per one source, while the entry must be in base units per one
// unit of its code. The side that is not the base gets the entry; if neither is, the source does.
std::optional<CrossManualFx> manualFxFromCross(std::string_view base, std::string_view source, const BookFx& fx,
                                               std::string_view target, double rate) {
  if (!isPositiveFinite(rate)) return std::nullopt;
  const std::string b = upperAscii(base);
  const std::string s = upperAscii(source);
  const std::string t = upperAscii(target);
  if (s == t) return std::nullopt;
  CrossManualFx entry;
  if (t == b) {
    entry = {s, rate};
  } else if (s == b) {
    entry = {t, 1 / rate};
  } else {
    const auto toBase = fxQuote(t, b, fx);
    if (!toBase || !isPositiveFinite(*toBase)) return std::nullopt;
    // For 200 target units per source and 0.05 base units per target unit, one source unit is
    // worth 200 * 0.05 = 10 base units.
    entry = {s, rate * *toBase};
  }
  // Inverting a tiny rate can overflow to infinity, and the product can overflow or shrink to 0,
  // so the result is tested again.
  if (entry.code == b || !isPositiveFinite(entry.rate)) return std::nullopt;
  return entry;
}

}  // namespace voma
