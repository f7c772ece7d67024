#pragma once
// Why a number field refuses what was typed, in the interface's language.
#include <QString>

#include "domain/amounts/typed_decimal.h"
#include "l10n/app_localizations.h"

namespace voma {

// The reason shown under the field and in the notice of a refused save; the
// currency names whose decimals were exceeded.
QString typedNumberFaultText(const AppLocalizations& t, TypedNumberFault fault, const QString& currency);

}  // namespace voma
