#pragma once
// The words the exchange-rate page shows for the rate service: its status, the
// line of a failed fetch, and the date the book's rates are from.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/money/fx.h"

namespace voma {

struct AppLocalizations;

// "OK", "Error" or "Not set up" for the status word "ok", "error" or anything else.
QString fxProviderLabel(const AppLocalizations& t, const std::string& status);
// The reason's label, then the HTTP status and the message when there are any, joined by " · ".
QString fxFailureLine(const AppLocalizations& t, const FxFailure& failure);
// "Updated " and the day of the fetched rates in the locale's short date; a book
// that never fetched shows the day of the built-in table.
QString fxDataUpdatedAt(const AppLocalizations& t, std::int64_t updatedUnix);
// The line under the service's status.
QString fxProviderSubtitle(const AppLocalizations& t, const std::string& status,
                           const std::optional<FxFailure>& failure, std::int64_t updatedUnix);
// What a failed switch or key check says: the last failure's line, else a plain "not updated".
QString fxNotUpdatedLine(const AppLocalizations& t, const std::optional<FxFailure>& failure);

}  // namespace voma
