#pragma once
// The refusals both account forms show at the foot of the page.
#include <QString>

#include "domain/records/account.h"

namespace voma {

class AppLocalizations;

QString enterAccountNameNotice(const AppLocalizations& texts);
QString noPermissionNotice(const AppLocalizations& texts);
// Another account of the type (and, for a merchant's account, of that merchant) has the name.
QString duplicateNameNotice(const AppLocalizations& texts, AccountType type);

}  // namespace voma
