#pragma once
// The ledger's own pulled records: transactions ("tx_put"), voids ("tx_void")
// and approval documents ("doc_put") with the settlement they carry.
#include <optional>
#include <string>

#include "domain/common/json_fwd.h"
#include "state/sync/pulled/pulled_ledger.h"

namespace voma {

void mergePulledTx(PulledLedger& ledger, const Json& record);
void applyPulledVoid(PulledLedger& ledger, const Json& record);
void applyPulledDoc(PulledLedger& ledger, const Json& record);

// The record's object under `field` read as a row of the book (a missing or
// empty "bookId" taken as the book); none when it is not an object, cannot be
// read, has no id or belongs to another book. A peer's damaged record is
// skipped, never allowed to stop the pull.
template <class Row>
std::optional<Row> readPulledRow(const Json& record, const char* field, const std::string& bookId);
// The same for the transaction under "tx".
std::optional<Tx> readPulledTx(const Json& record, const std::string& bookId);

}  // namespace voma
