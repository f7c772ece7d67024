#pragma once
// The durable record of what each cloud book still has to send: the queue of keys
// (book id, TAB, key), repair and sent marks, seeded books, access prints, catalog
// edits, the face last pushed, and the uploads, attachment deletions and voids.
// It decides what an enqueue does; the coordination acts on the answer (stamping,
// waking, writing), so this class holds data and rules only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/sync/sync_outbox_items.h"

namespace voma {

// What the outbox asks of the books.
struct OutboxRules {
  std::function<bool(const std::string& bookId)> isCloudBook;    // in the catalog, not local
  std::function<bool(const std::string& bookId)> pushesCatalog;  // this member owns or manages it
  std::function<bool(const std::string& bookId, const std::string& accountId)> keysAccount;
  std::function<bool(const std::string& bookId, const std::string& key)> foreignClosedDoc;
};

// What an enqueue asks of the caller.
struct EnqueueOutcome {
  bool localCatalogEdit = false;  // stamp the catalog rows and record the intent
  bool write = false;             // write the outbox and pulse the status
  bool wake = false;              // end the book's idle backoff
  std::vector<std::string> protect;  // keys a running pull must now keep
};

struct AccessPrint {
  std::int64_t at = 0;
  std::string digest;
};

// An ordered set of texts: insertion order, a re-added text keeps its place.
// It remembers its adds and removals since they were last taken, so that what
// is stored follows it change by change.
class OrderedTexts {
 public:
  struct Change {
    bool added = false;
    std::string text;
  };
  bool add(std::string text);
  bool remove(const std::string& text);
  // Removes every one of `texts` in a single pass over the items; answers how many went.
  std::size_t removeAll(const std::unordered_set<std::string>& texts);
  void clear();
  // Room for `more` texts to come, made while the set is small: growing a set
  // of tens of thousands rehashes all of it at once.
  void reserve(std::size_t more);
  // Drops removed items from the list, looking at no more than `count` of them;
  // true once none is left. A read or an add meanwhile drops the rest at once.
  bool dropSomeRemoved(std::size_t count);
  bool contains(const std::string& text) const { return members_.contains(text); }
  const std::vector<std::string>& items() const {
    dropRemoved();
    return items_;
  }
  bool empty() const { return members_.empty(); }

  // The changes in order; none when they came to more than the set holds (it
  // is cheaper to store whole then). Either way the record starts afresh.
  std::optional<std::vector<Change>> takeChanges();

 private:
  void note(bool added, const std::string& text);
  void dropRemoved() const;
  void passOver(std::size_t count, std::vector<std::string>& gone) const;
  static constexpr std::size_t kManyRemoved = 1024;
  // A removal leaves its item in place until the list is next read or added to:
  // many removals between two reads cost one pass over the items.
  mutable std::vector<std::string> items_;
  mutable std::size_t removedInItems_ = 0;
  // A pass dropping removed items a slice at a time: the items before
  // `passedTo_` were looked at, and the members among them moved before `keptTo_`.
  mutable bool passing_ = false;
  mutable std::size_t passedTo_ = 0;
  mutable std::size_t keptTo_ = 0;
  mutable std::size_t goneInPass_ = 0;
  std::unordered_set<std::string> members_;
  std::vector<Change> changes_;
  bool changesOverflowed_ = false;
};

class SyncOutbox {
 public:
  explicit SyncOutbox(OutboxRules rules = {}) : rules_(std::move(rules)) {}

  // `protecting`: the book's pull is running and keeps what is queued locally.
  EnqueueOutcome enqueue(const std::string& bookId, const std::vector<std::string>& keys, bool remote = false,
                         bool seeded = false, bool protecting = false);
  // True when the queue or the sent marks lost an entry (the outbox needs writing).
  bool dequeue(const std::string& bookId, const std::vector<std::string>& keys);
  bool markSent(const std::string& bookId, const std::vector<std::string>& keys);
  // Drops keys taken off from the queue's lists, looking at no more than `count`
  // items; true once none is left. See OrderedTexts::dropSomeRemoved.
  bool dropSomeRemoved(std::size_t count);
  // A push of `count` keys is about to mark them sent.
  void makeRoomForSent(std::size_t count) { sent_.reserve(count); }
  // Forgets every trace of a book; true when anything was there.
  bool forgetBook(const std::string& bookId);

  std::vector<std::string> queueOf(const std::string& bookId) const;
  // The book's queued keys that begin with one of `kinds` ("doc:", "void:", ...),
  // in queue order: a pass over a whole book's queue copies only what it answers.
  std::vector<std::string> queuedOfKinds(const std::string& bookId,
                                         std::initializer_list<std::string_view> kinds) const;
  // The book's keys queued as repairs (they are few, whatever the queue holds).
  std::set<std::string> repairsOf(const std::string& bookId) const;
  bool anySent() const { return !sent_.empty(); }
  bool hasOutbound(const std::string& bookId) const;
  bool isRepair(const std::string& bookId, const std::string& key) const;
  bool isQueued(const std::string& bookId, const std::string& key) const;
  // A push handed the key to the server already; the round that follows no pull leaves it out.
  bool isSent(const std::string& bookId, const std::string& key) const;
  std::vector<std::string> pendingSyncKeys(const std::string& bookId) const;
  std::optional<SyncVoid> pendingVoid(const std::string& bookId, const std::string& txId) const;
  std::optional<std::string> pendingUploadBucket(const std::string& bookId, const std::string& fileId) const;

  // Uploads not queued yet for the book are appended; true when any was.
  bool wantUpload(const std::string& bookId, const std::string& bucketId, const std::vector<std::string>& fileIds);
  // Forgets the book's uploads that `drops` picks; true when any went.
  bool dropUploads(const std::string& bookId, const std::function<bool(const SyncFileUp&)>& drops);
  void queueFileDrop(const SyncFileDrop& drop) { drops_.push_back(drop); }
  // The drop's file is gone from the server.
  void forgetFileDrop(const SyncFileDrop& drop) { std::erase(drops_, drop); }
  void queueVoid(const SyncVoid& item) { voids_.push_back(item); }
  std::vector<SyncVoid>& voids() { return voids_; }
  const std::vector<SyncVoid>& voids() const { return voids_; }
  const std::vector<SyncFileUp>& ups() const { return ups_; }
  const std::vector<SyncFileDrop>& drops() const { return drops_; }

  // The catalog entries edited here since last observed; none: every entry.
  std::optional<std::set<std::string>> catalogEditsOf(const std::string& bookId) const;
  std::set<std::string>& catalogEdits(const std::string& bookId) { return catalogEdits_[bookId]; }
  void dropCatalogEdits(const std::string& bookId) { catalogEdits_.erase(bookId); }
  void setFacePushed(const std::string& bookId, const std::string& face) { facePushed_[bookId] = face; }
  std::optional<std::string> facePushedOf(const std::string& bookId) const;
  void setAccessPrint(const std::string& bookId, AccessPrint print) { accessPrints_[bookId] = std::move(print); }
  std::optional<AccessPrint> accessPrintOf(const std::string& bookId) const;
  // The book's queued keys when they are only access repairs ("acl" with perhaps
  // "catalog", each queued as a repair, no upload, no catalog edit) and the print
  // recorded within the last week equals `currentPrint`: pushing them would
  // change nothing on the server. Empty otherwise.
  std::vector<std::string> settledRepairs(const std::string& bookId, const std::string& currentPrint,
                                          std::int64_t nowMs) const;
  bool isSeeded(const std::string& bookId) const { return seeded_.contains(bookId); }
  void markSeeded(const std::string& bookId) { seeded_.add(bookId); }
  void forgetSeeded(const std::string& bookId) { seeded_.remove(bookId); }

  // The stored forms: "sync_outbox" and "sync_voids".
  std::string outboxText() const;
  std::string voidsText() const;
  // Reads what is readable: each part and each element on its own, so a damaged
  // part or item costs only itself. Answers how many parts or items were left out.
  int loadOutbox(const std::string& text);
  int loadVoids(const std::string& text);

  // The outbox stored as a journal of lines: each adds or removes one entry of
  // a set, replaces the small parts, or holds the whole outbox. `takeJournal`
  // answers what changed since it was last called: the whole outbox when asked
  // for (`storeWholeNext`), else the changes. Their lines are made apart, so
  // that a worker can make them.
  struct JournalWrite {
    bool whole = false;
    std::vector<std::pair<std::string, std::vector<OrderedTexts::Change>>> changes;  // by set
    std::vector<std::pair<std::string, std::vector<std::string>>> sets;             // whole: every set
    std::optional<std::string> smallParts;  // their text, when whole or changed
    bool empty() const;
    std::vector<std::string> lines() const;
  };
  JournalWrite takeJournal();
  void storeWholeNext() { wholeNext_ = true; }
  std::size_t storedSize() const;
  // Replays the lines; a line that does not read is left out on its own and the
  // next journal is a whole one. Answers how many were left out.
  int loadJournal(const std::vector<std::string>& lines);

 private:
  Json smallPartsJson() const;
  void loadSmallParts(const Json& obj, int& lost);
  void loadWhole(const Json& obj, int& lost);
  void clearAll();
  bool applyJournalLine(const std::string& line);

  OutboxRules rules_;
  bool wholeNext_ = true;  // until a journal was read, the stored one is not this outbox's
  std::string storedSmallParts_;
  OrderedTexts queue_;
  OrderedTexts repairs_;
  OrderedTexts sent_;
  OrderedTexts seeded_;
  std::map<std::string, AccessPrint> accessPrints_;
  std::map<std::string, std::set<std::string>> catalogEdits_;
  std::map<std::string, std::string> facePushed_;
  std::vector<SyncFileDrop> drops_;
  std::vector<SyncFileUp> ups_;
  std::vector<SyncVoid> voids_;
};

}  // namespace voma
