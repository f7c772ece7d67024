#pragma once
// Who made a change or acted on a document, as the activity log, the record page
// and the document pages name them: the member's label; "Book owner" for an owner
// who is someone else; this member's own change made on another of the owner's
// devices is named by that device.
#include <QString>
#include <optional>
#include <string>

#include "domain/common/clock.h"

namespace voma {

class AppState;
struct AppLocalizations;

QString opActorLabel(const AppState& state, const AppLocalizations& texts, const std::string& actorId,
                     const std::string& bookId, const std::optional<std::string>& deviceId);

// Who and when, joined by " · ": the actor's label (left out when empty) and the
// time as the abbreviated month, the day and the 24-hour time.
QString opWhoAndWhen(const AppState& state, const AppLocalizations& texts, const std::string& actorId,
                     const std::string& bookId, const std::optional<std::string>& deviceId, TimePoint at,
                     const QString& locale);

}  // namespace voma
