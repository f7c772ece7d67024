#pragma once
// How one waiting sync item reads on the sync status page: a title, a detail line,
// and for entries and documents the amount with its currency.
#include <QString>
#include <cstdint>

#include "l10n/app_localizations.h"

namespace voma {

class AppState;

struct SyncFailLabel {
  QString title;
  QString detail;  // empty when there is none
  bool hasAmount = false;
  std::int64_t cents = 0;
  QString currency;   // the currency the amount is written in
  QString colorKind;  // "income", "expense", "transfer" or a document kind
  QString colorOf;    // "tx" or "doc"
};

SyncFailLabel describeSyncFail(const AppState& state, const AppLocalizations& texts, const QString& key,
                               const std::string& bookId);

}  // namespace voma
