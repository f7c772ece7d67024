#pragma once
// The ledger's words and dates in the active language: block titles, the titles
// of periods and the heads of days.
#include <QString>
#include <optional>

#include "domain/common/clock.h"
#include "domain/ledger/ledger_calendar.h"
#include "domain/ledger/ledger_facts.h"

namespace voma {

LedgerTexts ledgerTextsFor(const QString& locale);

// A period's heading: a number with its unit drawn apart ("12" "wk"), and a
// second line (the year, or the month and year of a day).
struct PeriodTitle {
  QString heading;
  QString unit;
  QString sub;
};
PeriodTitle periodTitle(LedgerGrain grain, TimePoint start, const QString& locale);

// The head of a day inside a block; grain is none for named blocks.
QString dayHeadText(std::optional<LedgerGrain> grain, TimePoint day, const QString& locale);

}  // namespace voma
