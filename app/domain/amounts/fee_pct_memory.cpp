/*
 * Reads and writes the pair of fee percentages kept per book in one JSON text. Both directions
 * filter the numbers: reading ignores a side that is not a finite, non-negative number, and
 * writing stores 0 in place of one.
 */
#include "domain/amounts/fee_pct_memory.h"

#include <cmath>

#include "domain/common/json.h"

namespace voma {
namespace {

// JSON has no place for infinities or NaN, and a negative percentage is no fee.
double storablePct(double pct) { return std::isfinite(pct) && pct > 0 ? pct : 0.0; }

}  // namespace

std::optional<double> feePctNumber(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double pct = value.get<double>();
  if (!std::isfinite(pct) || pct < 0) return std::nullopt;
  return pct;
}

std::optional<FeePctMemory> decodeFeePctMemory(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto side = [&entry](const char* key) -> std::optional<double> {
    const auto it = entry.find(key);
    return it == entry.end() ? std::nullopt : feePctNumber(*it);
  };
  const auto out = side("out");
  const auto in = side("in");
  // One readable side is enough, and the other becomes 0: {"out": 1.5, "in": -2} gives 1.5 and 0.
  // A stored pair of zeros is still a remembered pair, not nothing.
  if (!out && !in) return std::nullopt;
  return FeePctMemory{out.value_or(0.0), in.value_or(0.0)};
}

std::optional<FeePctMemory> readFeePctMemory(std::string_view stored, std::string_view bookId) {
  if (stored.empty()) return std::nullopt;
  const Json decoded = Json::parse(stored, nullptr, false);
  if (!decoded.is_object()) return std::nullopt;
  const auto entry = decoded.find(std::string(bookId));
  if (entry == decoded.end()) return std::nullopt;
  return decodeFeePctMemory(*entry);
}

std::string writeFeePctMemory(std::string_view stored, std::string_view bookId, double outPct, double inPct) {
  Json all = Json::object();
  if (!stored.empty()) {
    Json decoded = Json::parse(stored, nullptr, false);
    // Other books are carried over only when the old text parses to an object; otherwise all
    // starts empty.
    if (decoded.is_object()) all = std::move(decoded);
  }
  Json pair = Json::object();
  // Both sides are always written, so a pair replaces the book's earlier one completely and no old
  // side lingers.
  pair["out"] = storablePct(outPct);
  pair["in"] = storablePct(inPct);
  all[std::string(bookId)] = std::move(pair);
  return all.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace voma
