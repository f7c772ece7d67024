#pragma once
// The time an entry carries: no picked day stands for the moment of saving, and a
// picked day without a time of day takes the time of day of that moment. And the
// label of a day as the sheet shows it ("Today 3/14", "5 days ahead: 3/19").
#include <QString>
#include <optional>

#include "domain/common/clock.h"

namespace voma {

struct AppLocalizations;

TimePoint entryTimeAtSave(std::optional<TimePoint> picked, bool hasTime, TimePoint now);

// Month/day in the language's form, behind the relative word for two days around
// today; with hasTime, the 24-hour time follows.
QString entryDateLabel(TimePoint day, bool hasTime, TimePoint now, const AppLocalizations& texts);

}  // namespace voma
