#pragma once
// The names the approval flow gives its documents and events, as the ledger
// shows them on entries a settled document posted.
#include <QString>

#include "domain/access/book_doc.h"
#include "l10n/app_localizations.h"

namespace voma {

QString docLabel(const AppLocalizations& texts, const BookDoc& doc);
QString settledTxTitle(const AppLocalizations& texts, const BookDoc& doc, TxType type);
QString docFlowTitle(const AppLocalizations& texts, const BookDoc& doc);
QString docEventLabel(const AppLocalizations& texts, const QString& action);

}  // namespace voma
