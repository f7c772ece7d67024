/*
 * Gives the appliers of one pulled book their questions and changes in one place, acting on the
 * core's in-memory rows, the outbox and the pull batch. Protection and queueing are separate
 * states: the batch holds the protected keys, the core's coordination holds the queue, and
 * changing one here does not change the other. Outbox changes made here are written through the
 * core, and only when something was taken off.
 */
#include "state/sync/pulled/pulled_ledger.h"

#include <algorithm>

#include "domain/common/json.h"
#include "state/docs/doc_desk.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/members/book_members.h"
#include "state/sync/pull_batch.h"

namespace voma {

bool PulledLedger::protects(const std::string& key) const { return context_.batch.skips(bookId(), key); }

void PulledLedger::unprotect(const std::string& key) {
  // A book without a set of protected keys gives null, and there is nothing to erase.
  if (std::set<std::string>* keys = context_.batch.protectedKeys(bookId())) keys->erase(key);
}

bool PulledLedger::queued(const std::string& key) const { return context_.state.core.sync().isQueued(bookId(), key); }

void PulledLedger::queueLocal(const std::vector<std::string>& keys) { context_.state.core.enqueueKeys(bookId(), keys); }

void PulledLedger::queueRemote(const std::vector<std::string>& keys) {
  if (context_.queueRemote) context_.queueRemote(keys);
}

// Most pulled records name keys that are not queued: those cost no write.
void PulledLedger::dequeue(const std::vector<std::string>& keys) {
  StateCore& core = context_.state.core;
  std::vector<std::string> present;
  // With "tx:a" and "tx:b" given and only "tx:b" queued, just "tx:b" is taken off and the outbox
  // is written once.
  std::copy_if(keys.begin(), keys.end(), std::back_inserter(present), [&](const std::string& key) { return queued(key); });
  if (present.empty()) return;
  core.sync().dequeue(bookId(), present);
  core.trackWrite(core.persistOutbox());
}

void PulledLedger::dropUploads(const std::function<bool(const SyncFileUp&)>& drops) {
  StateCore& core = context_.state.core;
  if (core.sync().dropUploads(bookId(), drops)) core.trackWrite(core.persistOutbox());
}

void PulledLedger::keepRecords(const Json& records) {
  std::vector<OpRecord> read;
  try {
    read = opRecordsFromJson(records);
  } catch (const std::exception&) {
    return;  // a damaged history list adds nothing
  }
  // A list that brings nothing new leaves the book unmarked, so repeated records cause no write.
  if (context_.state.host.keepOps(bookId(), read)) context_.batch.markDirty(bookId());
}

std::optional<BookDoc> PulledLedger::localDoc(const std::string& docId) const {
  const std::vector<BookDoc>& docs = context_.state.core.rows().docs;
  // Searched from the end, where replaceDoc puts the newest copy. The caller gets its own copy,
  // which a later replaceDoc cannot invalidate.
  const auto found = std::find_if(docs.rbegin(), docs.rend(), [&](const BookDoc& doc) {
    return doc.id == docId && doc.bookId == bookId();
  });
  if (found == docs.rend()) return std::nullopt;
  return *found;
}

std::vector<Tx> PulledLedger::unpushedTxsOf(const std::string& docId) const {
  std::vector<Tx> found;
  for (const Tx& tx : context_.state.core.rows().transactions) {
    if (tx.bookId == bookId() && tx.docId == docId && queued("tx:" + tx.id)) found.push_back(tx);
  }
  return found;
}

void PulledLedger::replaceDoc(const BookDoc& doc) {
  std::vector<BookDoc>& docs = context_.state.core.rows().docs;
  // Removes every row of this id in the book before adding one, so no duplicates remain. The
  // document passed in must not be a reference into this list, since the erase would move or
  // destroy it.
  std::erase_if(docs, [&](const BookDoc& each) { return each.id == doc.id && each.bookId == doc.bookId; });
  docs.push_back(doc);
}

bool PulledLedger::validSettlement(const BookDoc& doc) const {
  const std::string& writer = context_.writerDevice;
  return context_.state.docs.validSettlement(doc, bookId(),
                                        writer.empty() ? std::nullopt : std::optional<std::string>(writer));
}

bool PulledLedger::pushesCatalog() const {
  return context_.state.members.isOwnerOf(bookId()) || context_.state.members.managesBook(bookId());
}

}  // namespace voma
