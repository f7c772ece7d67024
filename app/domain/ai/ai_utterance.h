#pragma once
// What the user's own sentence says, read locally before the model answers:
// a named date and clock time, a kind word and the amounts with their currency.
// The draft reading trusts these over the model where the sentence is plain.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"
#include "domain/records/tx.h"
#include "domain/access/doc_pipeline.h"

namespace voma {

struct AiUtterance {
  std::vector<std::int64_t> amounts;   // minor units, all in `currency`
  std::optional<std::string> currency; // none when there are no amounts
  std::optional<LocalTime> dateTime;   // seconds 0; none when the sentence names no date or clock
  bool hasClock = false;
  std::optional<BookDocKind> kind;     // transfer or income when the sentence says so
  bool operator==(const AiUtterance&) const = default;
};

// Never fails: text that matches nothing gives an utterance without findings.
AiUtterance readAiUtterance(std::string_view text, std::string_view baseCurrency, TimePoint now);

// A decimal text ("," read as ".") in minor units of the currency, rounded half away
// from zero; none for a text that is no number, a negative one, or one above the
// currency's largest amount.
std::optional<std::int64_t> aiYuanToCents(std::string_view text, std::optional<std::string_view> currency = {});

}  // namespace voma
