#pragma once
// The amount a change record shows: the amount before and after when an edit
// changed it ("10.00 → 15.00"), else the one amount it carries, each in its own
// currency's minor units. Records leave out two-decimal currencies.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace voma {

struct OpAmountFigures {
  QString before;  // only when the amount changed
  QString after;   // empty: no amount at all
  bool operator==(const OpAmountFigures&) const = default;
};

struct OpAmounts {
  std::optional<std::int64_t> fromCents;
  std::optional<std::int64_t> toCents;
  std::optional<std::string> fromCurrency;
  std::optional<std::string> toCurrency;
  // What a row shows without amounts of its own (an entry's or a document's amount).
  std::optional<std::int64_t> ownCents;
  std::optional<std::string> ownCurrency;
};

OpAmountFigures opAmountFigures(const OpAmounts& amounts, const QString& locale);
// The colour word of a record's amount: its entry type when it has a known one, else empty.
QString opAmountTone(const std::optional<std::string>& txType);

}  // namespace voma
