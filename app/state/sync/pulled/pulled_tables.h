#pragma once
// A pulled record's tables of the book's set-up (permission groups, merchants,
// approval routes, features, rates, members) merged row by row with the local
// ones by their sync stamps, deletions announced by change records removing rows.
// Catalog records bring them, and access lists while the book has no catalog here.
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

class PulledRows;

// True when the book's members or permission groups changed. `preferLocal`: the
// book has unpushed catalog changes, so unstamped local rows stay. The caller
// then adopts the merged rows as agreed with the server (not as local edits).
bool mergeCatalogTables(PulledRows& rows, const std::string& bookId, const Json& record, bool preferLocal);

}  // namespace voma
