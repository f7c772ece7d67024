/*
 * Turns a block's entries into drawable lines and decides how the block is built and animated.
 * Entries are sorted newest first, then cut into days, and blockLines flattens those days into
 * heads and rows pointing at the caller's entries.
 */
#include "domain/ledger/ledger_lines.h"

#include <algorithm>
#include <cmath>

namespace voma {

std::vector<const Tx*> newestFirst(const std::vector<const Tx*>& txs) {
  std::vector<const Tx*> sorted(txs);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Tx* a, const Tx* b) { return a->happenedAt > b->happenedAt; });
  return sorted;
}

std::vector<std::pair<TimePoint, std::vector<const Tx*>>> daysOf(const std::vector<const Tx*>& txs) {
  std::vector<std::pair<TimePoint, std::vector<const Tx*>>> days;
  LocalDay day;
  for (const Tx* tx : newestFirst(txs)) {
    // Sorting puts a day's entries side by side, so comparing with the current day alone is
    // enough.
    if (days.empty() || !day.holds(tx->happenedAt)) {
      day = localDayOf(tx->happenedAt);
      days.emplace_back(day.start, std::vector<const Tx*>{});
    }
    days.back().second.push_back(tx);
  }
  return days;
}

std::vector<LedgerLine> blockLines(const std::vector<const Tx*>& txs, std::optional<LedgerGrain> grain) {
  std::vector<LedgerLine> lines;
  if (grain == LedgerGrain::day) {
    // The first row gets no divider; below, the first row under each day head gets none either.
    for (const Tx* tx : newestFirst(txs)) lines.push_back({std::nullopt, tx, !lines.empty()});
    return lines;
  }
  for (const auto& [day, dayTxs] : daysOf(txs)) {
    lines.push_back({day, nullptr, false});
    bool first = true;
    for (const Tx* tx : dayTxs) {
      lines.push_back({std::nullopt, tx, !first});
      first = false;
    }
  }
  return lines;
}

std::string lineKey(const LedgerLine& line) {
  if (line.tx) return line.tx->id;
  return "day-" + std::to_string(Clock::toMillis(line.day.value_or(TimePoint{})));
}

bool blockIsLazy(const std::vector<const Tx*>& txs, const std::optional<std::string>& locatedId) {
  if (txs.size() <= kEagerBlockLimit) return false;
  if (!locatedId) return true;
  return std::none_of(txs.begin(), txs.end(), [&](const Tx* tx) { return tx->id == *locatedId; });
}

int expansionMillis(double windowHeight) {
  // Written as a negation so that NaN also takes the default. A height of 1000 gives 350 ms, while
  // 600 gives 210, raised to 280.
  if (!(windowHeight > 0)) return 320;
  const double millis = std::round(windowHeight * 0.35);
  return static_cast<int>(std::clamp(millis, 280.0, 400.0));
}

}  // namespace voma
