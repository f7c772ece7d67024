#pragma once
// What the role pages say of a role: the name of a copy, the summary of its
// bookkeeping rights, its account scope, and the reach of its view, edit and
// delete rights.
#include <QString>
#include <QStringList>
#include <string>

#include "domain/access/permission_group.h"

namespace voma {

class AppLocalizations;

enum class RoleScopeKind { view, edit, remove };

// "Cashier" -> "Cashier 2": cut so that the name with " 2" fits 16 width units.
std::string copyRoleName(const std::string& name);
// One label per recording right that is on, in a fixed order; an approval shows
// only beside its recording right.
QStringList bookPermLabels(const AppLocalizations& texts, const PermissionGroup& group);
QString accountScopeLabel(const AppLocalizations& texts, const PermissionGroup& group);
QString scopeOptionText(const AppLocalizations& texts, RoleScopeKind kind, TxScope scope);

}  // namespace voma
