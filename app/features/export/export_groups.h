#pragma once
// What each filter of a book's export offers, built afresh from the state: the
// categories of a type under their parents, the accounts by type (and by merchant
// for the types that link one), and the members, with those who left but are
// still named on an entry under "Other". Also the lookups the rows are built with.
#include <QString>
#include <string>
#include <vector>

#include "domain/export/export_pick.h"
#include "domain/export/export_rows.h"
#include "domain/records/tx.h"

namespace voma {

class AppState;

std::vector<ExportPickGroup> exportCategoryGroups(const AppState& state, const std::string& bookId, TxType type,
                                                  const QString& localeName);
std::vector<ExportPickGroup> exportAccountGroups(const AppState& state, const std::string& bookId,
                                                 const QString& localeName);
std::vector<ExportPickGroup> exportMemberGroups(const AppState& state, const std::string& bookId,
                                                const QString& localeName);

// The names the row builders show; `hiddenAccount` stands for a hidden counterparty.
BookExportLabels exportRowLabels(const AppState& state, const std::string& hiddenAccount);

}  // namespace voma
