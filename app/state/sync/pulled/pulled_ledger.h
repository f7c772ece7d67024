#pragma once
// The book as the ledger's appliers see it during a pull: its transactions
// through the open batch, its documents and history, the outbox and the keys
// the pull protects. Every change goes through the batch; nothing is written here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/json_fwd.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_outbox_items.h"
#include "state/sync/pulled/pulled_applier.h"

namespace voma {

class PulledLedger {
 public:
  explicit PulledLedger(PulledContext& context) : context_(context) {}

  const std::string& bookId() const { return context_.bookId; }
  PullBatchWriter& batch() { return context_.batch; }

  // The key waited for push when the pull began (or was queued here since).
  bool protects(const std::string& key) const;
  void unprotect(const std::string& key);
  // The key stands in the book's outbox now.
  bool queued(const std::string& key) const;
  // A local change: pushed soon, and kept by the rest of this pull.
  void queueLocal(const std::vector<std::string>& keys);
  // A push-back after the pull, not kept by it.
  void queueRemote(const std::vector<std::string>& keys);
  void dequeue(const std::vector<std::string>& keys);
  void dropUploads(const std::function<bool(const SyncFileUp&)>& drops);

  // New change records join the book's history and mark the book for writing.
  void keepRecords(const Json& records);

  std::optional<BookDoc> localDoc(const std::string& docId) const;
  // The book's transactions of the document that still wait for push.
  std::vector<Tx> unpushedTxsOf(const std::string& docId) const;
  void replaceDoc(const BookDoc& doc);
  // Whether the settlement of a pulled done document may stand, given the device
  // the server names as its writer.
  bool validSettlement(const BookDoc& doc) const;
  // This device's member owns or manages the book.
  bool pushesCatalog() const;

 private:
  PulledContext& context_;
};

}  // namespace voma
