#pragma once
// The transfer-fee percentages last used per book, stored in the preference
// "compose_fee_pct" as JSON text: {"<bookId>": {"out": 0.5, "in": 0.0}, ...}.
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

// One book's remembered pair of percentages (1.5 means 1.5 %), each finite and
// not negative; 0 for a side without a remembered percentage.
struct FeePctMemory {
  double outPct = 0;
  double inPct = 0;
  bool operator==(const FeePctMemory&) const = default;
};

// A percentage from JSON: any finite, non-negative number; nothing otherwise.
std::optional<double> feePctNumber(const Json& value);
// One book's entry; nothing unless it is an object with at least one readable side.
std::optional<FeePctMemory> decodeFeePctMemory(const Json& entry);

std::optional<FeePctMemory> readFeePctMemory(std::string_view stored, std::string_view bookId);
// The stored text with bookId's pair replaced (or added last), written as reals;
// an unreadable stored text is replaced whole.
std::string writeFeePctMemory(std::string_view stored, std::string_view bookId, double outPct, double inPct);

}  // namespace voma
