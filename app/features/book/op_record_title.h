#pragma once
// The title of a change record, as the activity log's rows and the record page
// show it: what was done to what ("Edit expense", "New role", "Edit book
// settings" …), an entry's edit followed by the fields it changed.
#include <QString>
#include <string_view>

#include "domain/records/op_record.h"

namespace voma {

struct AppLocalizations;

QString opRecordTitle(const AppLocalizations& texts, const OpRecord& record);
// "Income", "Transfer", else "Expense".
QString opTxKindLabel(const AppLocalizations& texts, std::string_view typeName);
// Whether every line's key names a kind of entry or document the book offers.
bool isFeatureText(std::string_view text);

}  // namespace voma
