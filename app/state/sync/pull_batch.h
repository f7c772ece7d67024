#pragma once
// What a pull changes, written once per page. The appliers change the in-memory
// transaction list through an index (one look-up per record, no copy per record)
// and record puts, removals and dropped files; a flush writes them before the
// page's cursor is stored. A transaction put and then removed in one batch is only
// deleted; one removed and put again is only written. While the app is locked a
// flush fails with SyncLocked and keeps everything for the next one.
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/lifetime.h"
#include "domain/records/tx.h"
#include "state/pending.h"

namespace voma {

struct PullBatchHooks {
  std::function<bool()> isLocked;
  // Writes pulled transactions durably (one vault transaction per page, consecutive revisions).
  std::function<Pending(std::shared_ptr<const std::vector<Tx>> txs)> persistTxs;
  std::function<Pending(const Tx& tx)> forgetTx;
  std::function<Pending(const std::string& bookId, const std::vector<TxFile>& files)> dropFiles;
  std::function<Pending(const std::string& bookId)> persistBook;
  // Gives the book's foreign-currency incomes and expenses without a base rate
  // one; pulled entries may arrive without.
  std::function<Pending(const std::string& bookId)> backfillRates;
};

class PullBatchWriter {
 public:
  PullBatchWriter(std::vector<Tx>& transactions, PullBatchHooks hooks)
      : transactions_(transactions), hooks_(std::move(hooks)) {}
  ~PullBatchWriter() { lifetime_.end(); }

  void begin();
  bool isOpen() const { return open_; }
  void putTx(Tx tx);
  // Makes room for `more` transactions at once, in the list and in its index,
  // while both are small: grown entry by entry, each moves all it holds whenever
  // it fills, a frame and more on a large book. A large list is left as it is:
  // making room in it moves every entry at once, for room a pull that re-reads
  // entries it holds (a whole book read again) never fills.
  void expect(std::size_t more);
  void removeTx(const Tx& tx);
  // Removes many at once: one pass over the list, not one per transaction.
  void removeTxs(const std::vector<Tx>& gone);
  void dropFiles(const std::string& bookId, std::vector<TxFile> files);
  void markDirty(const std::string& bookId);
  // The book's transaction with that id as the list holds it now (one index
  // look-up), or none.
  const Tx* findTx(const std::string& bookId, const std::string& id);
  // Whether the list is large and not indexed yet: its index is then made by
  // indexInTurns before a record is applied, since making it at once takes
  // longer than a frame.
  bool wantsIndex() const;
  // Indexes the list a slice at a time, the event loop running between slices.
  QCoro::Task<> indexInTurns();

  // Documents that arrived settled, kept for the whole pull (not only a page):
  // a settlement transaction read later from an account's bucket is matched
  // against its document's copy.
  void noteSettledDoc(const BookDoc& doc, bool validSettlement);
  const BookDoc* settledDoc(const std::string& bookId, const std::string& docId) const;
  bool hasValidSettlement(const std::string& bookId, const std::string& docId) const;
  // Writes what the batch holds; with `continuePull` the batch stays open.
  QCoro::Task<> flush(bool continuePull = false);

  // The keys a pull of the book must leave alone, from its queue (repairs left
  // out) and, when the book has catalog edits, those entries instead of "header"
  // and "catalog".
  static std::set<std::string> protectFor(const std::vector<std::string>& queue, const std::set<std::string>& repairs,
                                          const std::optional<std::set<std::string>>& catalogEdits);
  void protect(const std::string& bookId, std::set<std::string> keys) { protect_[bookId] = std::move(keys); }
  void unprotect(const std::string& bookId);
  std::set<std::string>* protectedKeys(const std::string& bookId);
  bool skips(const std::string& bookId, const std::string& key) const;

 private:
  using Index = std::unordered_map<std::string, std::size_t>;  // "book\tid" -> position in the list
  void ensureIndex();
  void releaseIndex();
  // The transaction's position, checked against the list: the list may have
  // changed outside the index while the pull waited, and then it is rebuilt.
  // `key` is its pair key.
  std::optional<std::size_t> positionOf(const std::string& key, const std::string& bookId, const std::string& id);
  // For each of these pair keys, where the transaction holding it stands in the
  // list now, if one does.
  std::vector<std::optional<std::size_t>> livePositions(const std::vector<std::string>& keys);
  // A put of a key and where its transaction stands in the list.
  struct LivePut {
    std::string key;
    std::size_t position = 0;
  };
  // Writes the puts, moved out of the batch rather than copied; a failed write
  // puts back those not put again meanwhile, for the next flush.
  QCoro::Task<> writePuts(std::vector<LivePut> puts, std::uint64_t flushedUpTo);
  // A put recorded in the batch; its serial tells a later put of the same key apart.
  struct Put {
    Tx tx;
    std::uint64_t serial = 0;
  };
  std::vector<Tx>& transactions_;
  PullBatchHooks hooks_;
  bool open_ = false;
  bool dirty_ = false;
  std::optional<std::string> dirtyBook_;
  std::uint64_t dirtySerial_ = 0;  // counts the marks, so a flush keeps one made while it waited
  std::vector<std::string> putOrder_;  // the keys of puts_, in the order first put
  std::unordered_map<std::string, Put> puts_;
  std::uint64_t nextSerial_ = 0;
  std::vector<Tx> removals_;
  std::vector<std::pair<std::string, std::vector<TxFile>>> droppedFiles_;
  // What the index last knew of the list. Changes made outside it append or
  // erase entries, or replace the whole list, so a list of the same buffer,
  // length and last entry holds no entry the index lacks.
  struct ListShape {
    const Tx* data = nullptr;
    std::size_t size = 0;
    std::string lastKey;
  };
  // Whether the list still has the shape the index last knew, and noting its
  // shape now; neither makes a key (they run for every pulled entry).
  bool sameShape() const;
  void noteShape();
  std::optional<Index> index_;
  ListShape indexedShape_;
  std::map<std::string, std::set<std::string>> protect_;
  std::map<std::string, BookDoc> settledDocs_;
  std::set<std::string> validSettlements_;
  Lifetime lifetime_;
};

}  // namespace voma
