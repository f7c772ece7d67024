#pragma once
// Making a book's ledger snapshot from its transaction rows.
#include <filesystem>

#include "domain/crypto/book_crypto.h"
#include "domain/vault/snapshot_shelf.h"

namespace voma {

// Writes the snapshot of the ticket's book from its live transaction rows, read in
// one statement, so from one state of the vault, and opened with the key; rows that
// do not open are left out (an opening reads them from the vault as before).
// Whether the snapshot was kept. Blocking: made on a worker. Throws when the vault
// cannot be read or the file cannot be written.
bool writeLedgerSnapshot(const std::filesystem::path& vault, SnapshotShelf& shelf, const SnapshotShelf::Ticket& ticket,
                         const Bytes& key);

}  // namespace voma
