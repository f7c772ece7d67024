/*
 * Streams a book's live "tx" rows, one at a time, through a RowOpener into a LedgerSnapshotBuilder
 * that writes to the shelf's sink.
 */
#include "domain/vault/ledger_snapshot_write.h"

#include "domain/crypto/row_opener.h"
#include "domain/vault/ledger_snapshot.h"
#include "domain/vault/row_listing.h"

namespace voma {

bool writeLedgerSnapshot(const std::filesystem::path& vault, SnapshotShelf& shelf, const SnapshotShelf::Ticket& ticket,
                         const Bytes& key) {
  return shelf.write(ticket, [&](const SnapshotShelf::Sink& sink) {
    LedgerSnapshotBuilder builder(key, ticket.bookId, sink);
    RowOpener opener(key, ticket.bookId, "tx");
    readLiveRows(vault, ticket.bookId, "tx", [&](const SealedRowView& row) {
      if (const auto plain = opener.open(row.version, row.nonce, row.mac, row.cipher)) {
        // Rows come by rowid, the rising order openSnapshotBox insists on; add copies the texts,
        // which are valid only during this call.
        builder.add(row.place, row.id, row.nonce, *plain);
      }
    });
    builder.finish();
  });
}

}  // namespace voma
