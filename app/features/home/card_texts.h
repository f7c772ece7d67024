#pragma once
// The texts of the home cards: card titles and hints, period names and ranges,
// and the share and bar figures of a rank row.
#include <QString>
#include <cstdint>

#include "domain/figures/calendar_range.h"
#include "domain/figures/dashboard.h"
#include "l10n/app_localizations.h"

namespace voma {

QString cardTitle(const AppLocalizations& texts, DashCardType type);
QString cardHint(const AppLocalizations& texts, DashCardType type);
QString periodLabel(const AppLocalizations& texts, DashPeriod period);
// The range (end exclusive) as "Mar 2 – Mar 8", "03月02日—03月08日", "Mar", "03月", "2026".
QString periodRangeText(const QString& localeTag, DashPeriod period, TimeRange range);

// "33.33%  •  ": the amount's share of the total, two decimals.
QString rankShareText(std::int64_t amount, std::int64_t total);
// The filled part of a rank bar: amount ÷ top, 0 without a top.
double rankBarFraction(std::int64_t amount, std::int64_t top);
// How many rows a rank card shows: the first five while collapsed.
inline constexpr int kRankCollapsedRows = 5;
inline int rankRowsShown(int sliceCount, bool expanded) {
  return sliceCount > kRankCollapsedRows && !expanded ? kRankCollapsedRows : sliceCount;
}

}  // namespace voma
