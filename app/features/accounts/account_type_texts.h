#pragma once
// The titles and one-line hints of the account types in the three languages, and
// the type named by its code name as the pages pass it around.
#include <QString>
#include <optional>

#include "domain/records/account.h"

namespace voma {

class AppLocalizations;

QString accountTypeTitle(const AppLocalizations& texts, AccountType type);
QString accountTypeHint(const AppLocalizations& texts, AccountType type);
std::optional<AccountType> accountTypeNamed(const QString& name);

}  // namespace voma
