#pragma once
// A change record's text made readable: one line for each change it holds
// ("account:Cash→Bank" reads "Account：Cash → Bank"), labelled in the active
// language; a line of no known form is shown as it is.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "domain/common/clock.h"

namespace voma {

struct AppLocalizations;

// The record's scope decides what a "name" is (a role's, else the book's).
// The locale's date with year, abbreviated month and day, then the 24-hour time.
QString opDayAndTime(TimePoint at, const QString& locale);

QStringList opChangeLines(const AppLocalizations& texts, const std::optional<std::string>& text, const QString& locale,
                          const std::string& scope);

}  // namespace voma
