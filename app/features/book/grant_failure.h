#pragma once
// The message of a cloud grant the server or the state did not take: one lead-in
// and the short word that says why.
#include <QString>
#include <optional>
#include <string>

namespace voma {

class AppLocalizations;

QString grantFailureText(const AppLocalizations& texts, const std::optional<std::string>& word);

}  // namespace voma
