#pragma once
// The lines of one open block: day heads and entry rows, and the rules of how a
// block is drawn (built row by row when long, the time its opening takes).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/clock.h"
#include "domain/ledger/ledger_calendar.h"
#include "domain/records/tx.h"

namespace voma {

struct LedgerLine {
  std::optional<TimePoint> day;  // local midnight of a day head
  const Tx* tx = nullptr;        // an entry row
  bool divided = false;          // a hairline above the line
};

// Newest first, keeping the given order of entries at the same time.
std::vector<const Tx*> newestFirst(const std::vector<const Tx*>& txs);
// The entries by local day, newest day first, each day's entries newest first.
std::vector<std::pair<TimePoint, std::vector<const Tx*>>> daysOf(const std::vector<const Tx*>& txs);

// Day grain: rows only. Otherwise each day's head, then its rows.
std::vector<LedgerLine> blockLines(const std::vector<const Tx*>& txs, std::optional<LedgerGrain> grain);
// The entry's id, or "day-" and the day's milliseconds since the epoch.
std::string lineKey(const LedgerLine& line);

// A block of more than 80 entries is built as its rows scroll into view, unless
// it holds the entry being located, whose row must exist to be scrolled to.
inline constexpr std::size_t kEagerBlockLimit = 80;
bool blockIsLazy(const std::vector<const Tx*>& txs, const std::optional<std::string>& locatedId);

// Opening or closing a block takes 0.35 ms per pixel of window height, within
// 280–400 ms; 320 ms when the height is not known.
int expansionMillis(double windowHeight);

}  // namespace voma
