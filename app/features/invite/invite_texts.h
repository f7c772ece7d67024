#pragma once
// The messages of the invite pages, in the page's language.
#include <QString>
#include <optional>
#include <string>

namespace voma {

class AppLocalizations;

QString notADeviceCardText(const AppLocalizations& texts);
QString deviceAlreadyInBookText(const AppLocalizations& texts);
QString aliasTakenText(const AppLocalizations& texts);
QString pickARoleText(const AppLocalizations& texts);
QString deviceLimitText(const AppLocalizations& texts);
// The grant-failure sentence followed by the word as a short code.
QString grantNotSentText(const AppLocalizations& texts, const std::optional<std::string>& word);

}  // namespace voma
