#pragma once
// How documents of the approval flow are named on screen: by kind ("Reimburse",
// "Payment" …, "Corporate payment" for a corporate payment) and by status, the
// titles of entries a settled document posted, and the events of its timeline.
#include <QString>

#include "domain/access/book_doc.h"
#include "l10n/app_localizations.h"

namespace voma {

QString docKindLabel(const AppLocalizations& texts, BookDocKind kind);
QString docLabel(const AppLocalizations& texts, const BookDoc& doc);
QString docStatusLabel(const AppLocalizations& texts, BookDocStatus status);
QString settledTxTitle(const AppLocalizations& texts, const BookDoc& doc, TxType type);
QString docFlowTitle(const AppLocalizations& texts, const BookDoc& doc);
QString docEventLabel(const AppLocalizations& texts, const QString& action);

}  // namespace voma
