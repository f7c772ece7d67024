#pragma once
// What the sync coordination asks of the state: the books' standing, the records
// a round hands the sync client, the catalog rows it stamps, and the writes and
// notifications that follow. The state implements it; tests give a small fake.
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/access/book_doc.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_state_queries.h"
#include "domain/sync/sync_book_args.h"
#include "state/pending.h"
#include "state/sync/catalog_stamps.h"
#include "state/sync/pull_batch.h"
#include "state/sync/round_file_steps.h"
#include "state/transfer/transfer_progress.h"

class QSettings;

namespace voma {

class CloudSync;
class RoundMembership;

class SyncHost {
 public:
  virtual ~SyncHost() = default;
  // In the catalog and kept on a sync server.
  virtual bool isCloudBook(const std::string& bookId) const = 0;
  virtual bool isLocalBook(const std::string& bookId) const = 0;
  virtual bool isLoaded(const std::string& bookId) const = 0;
  virtual bool isLocked() const = 0;
  virtual std::string currentBookId() const = 0;
  // This device's member owns the book or manages it.
  virtual bool pushesCatalog(const std::string& bookId) const = 0;
  // This device's member owns the book.
  virtual bool ownsBook(const std::string&) const { return false; }
  // A "doc:" key of a closed document of the book that another device (or member)
  // closed, and so must push; this device only receives it.
  virtual bool foreignClosedDoc(const std::string& bookId, const std::string& key) const = 0;
  virtual bool hasRemovedNotice(const std::string& bookId) const = 0;
  virtual void releaseBook(const std::string& bookId) = 0;
  virtual void pulse() = 0;
  virtual void notify() = 0;
  // A round of the book ended; complete when every phase it ran succeeded.
  virtual void roundEnded(const std::string& bookId, bool complete) = 0;
  virtual QSettings& preferences() = 0;
  // Queues a write of the outbox on the state's outbox chain.
  virtual Pending persistOutbox() = 0;
  // A write the state's flush and shutdown wait for.
  virtual void trackWrite(const Pending& write) = 0;
  virtual std::shared_ptr<CloudSync> cloud() = 0;
  // The book's records as they are now, for one phase of a round.
  virtual SyncBookArgs roundArgs(const std::string& bookId, CloudSyncPhase phase) = 0;

  // Catalog rows in stamping order: members, groups, merchants, routes, accounts.
  virtual std::vector<CatalogRow> catalogRows(const std::string& bookId) const = 0;
  // Puts the stamps on the rows (same order); a changed book is written.
  virtual void applyCatalogStamps(const std::string& bookId, const std::vector<std::int64_t>& stamps) = 0;
  virtual Json catalogPlain(const std::string& bookId) const = 0;

  // The transaction list a pull changes in place, and how its batch writes.
  virtual std::vector<Tx>& transactions() = 0;
  virtual PullBatchHooks pullBatchHooks() = 0;
  // Applies one record another device wrote to the book, inside the open batch;
  // `queueRemote` queues keys to push back after the pull; it outlives the call.
  virtual QCoro::Task<void> applyPulled(const std::string& bookId, const Json& record, PullBatchWriter& batch,
                                        const std::function<void(const std::vector<std::string>&)>& queueRemote) = 0;
  // After a complete pull: the book's transactions this device's member may no
  // longer see leave memory through the batch, whose flush deletes their rows.
  virtual void forgetUnseenTxs(const std::string&, PullBatchWriter&) {}

  // Member access: whether this device handles the account's bucket (and so
  // queues the account's own record), and the digests a push left on the server.
  virtual bool keysAccount(const std::string& /*bookId*/, const std::string& /*accountId*/) const { return true; }
  virtual void notePushed(const std::string& /*bookId*/, const std::map<std::string, std::string>& /*digests*/) {}

  // Book transfers: a recorded or running transfer keeps ordinary rounds away
  // ("busy"); entering a book with a recorded transfer resumes the transfer
  // instead of syncing (true when it took over); a round answered "exists" moves
  // the book to a fresh id and answers that id's report.
  virtual bool transferForbids(const std::string&) const { return false; }
  virtual bool transferTakesOver(const std::string&) { return false; }
  virtual QCoro::Task<SyncReport> takeFreshBookId(std::string, bool, bool, SyncReport report) { co_return report; }

  // Owner devices and the keys of other devices: the steps a round runs around
  // its pull and push (state/sync/round_membership.h); none runs none.
  virtual RoundMembership* membership() { return nullptr; }
  // --- one round's view of the book: its sync state, seeding, the join pull,
  // accepted keys, sealing and wake-ups ----------------------------------------
  // What the round read of the book's sync state (joined, held bucket keys).
  virtual void noteSyncFacts(const std::string&, const SyncBookFacts&) {}
  // The queue keys of the records that differ from the baseline, as seeding
  // queues them (a local cover picture included).
  virtual std::vector<std::string> seedKeys(const std::string&, const SyncBaseline&, const std::vector<SyncVoid>&) {
    return {};
  }
  // The opening state of a joined book during its first pull, and its end.
  virtual void armJoinPull(const std::string&) {}
  virtual void noteJoinPull(const std::string&, std::int64_t /*done*/, std::int64_t /*total*/) {}
  virtual void clearOpening(const std::string&) {}
  // A clean round left nothing to send: a book still marked as being put on its
  // server is wholly there now.
  virtual QCoro::Task<> settleCloudInitializing(std::string) { co_return; }
  // The stage a round has reached, for the veil of a book being uploaded.
  virtual void noteUploadStage(const std::string&, BookUploadStage) {}
  // The veil's progress values while the book is the one being uploaded; none
  // for any other book.
  virtual TransferProgress* uploadProgress(const std::string&) { return nullptr; }
  // Answers the digest a key's record would be pushed with now; none when the
  // record is gone or the key names no record of its own. The answer may keep an
  // index of the book, rebuilt whenever the book's entries moved meanwhile.
  using LiveDigests = std::function<std::optional<std::string>(const std::string& key)>;
  virtual LiveDigests liveDigests(const std::string&) {
    return [](const std::string&) { return std::optional<std::string>(); };
  }
  // Finds the book's entry with the given id as it is now; none when it is gone.
  // Kept no longer than the UI thread's turn that asked: the entry may move after.
  using LiveEntries = std::function<const Tx*(const std::string& txId)>;
  virtual LiveEntries liveEntries(const std::string&) {
    return [](const std::string&) -> const Tx* { return nullptr; };
  }
  // The book's record and documents (in the book's order).
  virtual std::optional<Book> bookRecord(const std::string&) const { return std::nullopt; }
  virtual std::vector<BookDoc> docsOf(const std::string&) const { return {}; }
  // The accounts whose buckets this device handles, its book capability and its
  // member, for the owner's and managers' own buckets a push makes sure of.
  struct OwnBuckets {
    std::vector<std::string> accountIds;
    std::string bookCap = "admin";  // "sub-admin" for a member who manages the book
    std::string memberId;
  };
  virtual OwnBuckets ownBuckets(const std::string&) const { return {}; }
  // Whom a pushed document waits for (sorted device ids, this device left out).
  virtual std::vector<std::string> wakeDevices(const std::string&, const BookDoc&) const { return {}; }
  // The round's steps with files (uploads, covers); a stand-in does nothing.
  virtual RoundFileSteps& fileSteps() {
    static NoRoundFiles none;
    return none;
  }
  // --- the queue around a push: accounts still there, and the fingerprint of
  // the book's access that tells an access repair that changes nothing ---------
  // The book's accounts now; none when the book is not at hand (nothing is dropped).
  virtual std::optional<std::vector<Account>> liveAccounts(const std::string&) const { return std::nullopt; }
  // None where the host keeps no access lists: no repair is then ever skipped.
  virtual std::optional<std::string> accessPrint(const std::string&) const { return std::nullopt; }
};

}  // namespace voma
