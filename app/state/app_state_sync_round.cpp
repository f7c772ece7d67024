// What one sync round reads of the state and tells it: the book's sync state,
// the keys its seeding queues, the opening state of a joined book's first pull,
// the live digests of pushed records, and whom a pushed document wakes.
#include <unordered_map>

#include "domain/common/json.h"
#include "domain/sync/access_material.h"
#include "domain/sync/doc_wakeups.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/app_state_sync_host.h"
#include "state/transfer/book_transfers.h"

namespace voma {
namespace {

std::string digestOf(const Json& plain) { return syncPlainDigest(syncPlainJson(plain)); }

}  // namespace

void StateSyncHost::noteSyncFacts(const std::string& bookId, const SyncBookFacts& facts) {
  if (facts.joined) state_.joinedBooks_.insert(bookId);
  if (facts.keeper) {
    state_.keeperBooks_.insert(bookId);
  } else {
    state_.keeperBooks_.erase(bookId);
  }
  state_.members().noteKeyedBuckets(bookId, facts.keyedBuckets);
  // The accounts the server granted bound those this device may post to.
  if (const auto& caps = facts.baseline.accountCaps) {
    state_.members().setGrantedAccountCaps(bookId, BookMembers::AccountCaps(caps->begin(), caps->end()));
  }
}

std::vector<std::string> StateSyncHost::seedKeys(const std::string& bookId, const SyncBaseline& baseline,
                                                 const std::vector<SyncVoid>& voids) {
  const Book* book = state_.bookById(bookId);
  if (!book) return {};
  const SyncBookArgs args = roundArgs(bookId, CloudSyncPhase::push);
  std::vector<BookDoc> docs = docsOf(bookId);
  const std::optional<Json> acl = args.isOwner ? args.aclPlain : std::nullopt;
  const std::optional<Json> catalog = args.pushesCatalog ? std::optional<Json>(catalogPlain(bookId)) : std::nullopt;
  const SyncBookNow now{*book,
                        args.accounts,
                        args.categories,
                        args.changeRecords,
                        state_.transactions,
                        docs,
                        voids,
                        book->coverFileId,
                        book->coverFileId.has_value(),
                        acl ? &*acl : nullptr,
                        catalog ? &*catalog : nullptr,
                        &bookId};
  std::vector<std::string> keys = unsyncedSincePull(baseline, now);
  // A cover picture made here goes out even before it could be announced.
  const bool coverHere = book->coverPath && !book->coverPath->empty();
  if (coverHere && std::find(keys.begin(), keys.end(), "cover") == keys.end()) keys.push_back("cover");
  return keys;
}

void StateSyncHost::armJoinPull(const std::string& bookId) { state_.opening().armJoinPull(bookId); }

void StateSyncHost::noteJoinPull(const std::string& bookId, std::int64_t done, std::int64_t total) {
  state_.opening().noteJoinPull(bookId, done, total);
}

void StateSyncHost::noteUploadStage(const std::string& bookId, BookUploadStage stage) {
  state_.transferProgress().noteUploadStage(bookId, stage);
}

TransferProgress* StateSyncHost::uploadProgress(const std::string& bookId) {
  TransferProgress& progress = state_.transferProgress();
  return progress.uploading(bookId) ? &progress : nullptr;
}

QCoro::Task<> StateSyncHost::settleCloudInitializing(std::string bookId) {
  co_await state_.transfers().settleInitializing(std::move(bookId), SyncReport{});
}

void StateSyncHost::clearOpening(const std::string& bookId) {
  if (state_.opening().openingBookId() != bookId) return;
  state_.opening().clear(bookId);
  state_.notifyListeners();
}

// The index of the entries by id holds positions, filled only as far into the
// list as the look-ups went: a push's accepted keys come in the list's order, so
// a check of a whole book indexes a window's entries at a time instead of every
// entry at its first look-up. An entry found elsewhere than its position says
// means the list moved, and the index starts again; so does an id not met
// between the indexed part and the end, since the list may have moved before it.
SyncHost::LiveEntries StateSyncHost::liveEntries(const std::string& bookId) {
  struct Index {
    std::unordered_map<std::string, std::size_t> places;
    std::size_t scanned = 0;  // entries before this are in `places`
  };
  // One entry per transaction of a large book, made here: let go here in turns
  // with the last copy of the look-up.
  auto index = std::shared_ptr<Index>(new Index(), [](Index* done) {
    releaseInTurns(std::make_shared<decltype(done->places)>(std::move(done->places)));
    delete done;
  });
  return [this, index, bookId](const std::string& id) -> const Tx* {
    const std::vector<Tx>& txs = state_.transactions;
    const auto scanTo = [&]() -> const Tx* {
      if (index->scanned == 0) index->places.reserve(txs.size());
      while (index->scanned < txs.size()) {
        const Tx& tx = txs[index->scanned++];
        if (tx.bookId != bookId) continue;
        index->places[tx.id] = index->scanned - 1;
        if (tx.id == id) return &tx;
      }
      return nullptr;
    };
    const auto restart = [&] {
      index->places.clear();
      index->scanned = 0;
    };
    if (const auto found = index->places.find(id); found != index->places.end()) {
      if (found->second < txs.size() && txs[found->second].id == id) return &txs[found->second];
      restart();
    }
    const bool fromStart = index->scanned == 0;
    if (const Tx* tx = scanTo()) return tx;
    if (fromStart) return nullptr;
    restart();
    return scanTo();
  };
}

SyncHost::LiveDigests StateSyncHost::liveDigests(const std::string& bookId) {
  return [this, entries = liveEntries(bookId), bookId](const std::string& key) -> std::optional<std::string> {
    if (key == "catalog") return digestOf(catalogPlain(bookId));
    if (key.starts_with("tx:")) {
      const Tx* tx = entries(key.substr(3));
      if (!tx) return std::nullopt;
      return digestOf(txSyncPlain(*tx));
    }
    if (key.starts_with("doc:")) {
      for (const BookDoc& doc : docsOf(bookId)) {
        if (doc.id == key.substr(4)) return digestOf(docSyncPlain(doc));
      }
      return std::nullopt;
    }
    return std::nullopt;
  };
}

std::optional<Book> StateSyncHost::bookRecord(const std::string& bookId) const {
  const Book* book = state_.bookById(bookId);
  return book ? std::optional<Book>(*book) : std::nullopt;
}

std::vector<BookDoc> StateSyncHost::docsOf(const std::string& bookId) const {
  std::vector<BookDoc> docs;
  for (const BookDoc& doc : state_.rows_.docs) {
    if (doc.bookId == bookId) docs.push_back(doc);
  }
  return docs;
}

std::optional<std::vector<Account>> StateSyncHost::liveAccounts(const std::string& bookId) const {
  if (!state_.bookById(bookId) || !state_.bookContentsReady(bookId)) return std::nullopt;
  return state_.bookAccounts(bookId);
}

std::optional<std::string> StateSyncHost::accessPrint(const std::string& bookId) const {
  if (!state_.bookById(bookId)) return std::nullopt;
  return state_.members().accessPrint(bookId);
}

SyncHost::OwnBuckets StateSyncHost::ownBuckets(const std::string& bookId) const {
  OwnBuckets own;
  for (const Account& account : state_.accountsOf(bookId)) {
    if (state_.members().keysAccount(bookId, account.id)) own.accountIds.push_back(account.id);
  }
  // Only the owner's devices reach every account; a manager asks no more than its grant.
  own.bookCap = state_.members().isOwnerOf(bookId) ? "admin" : "sub-admin";
  own.memberId = state_.members().meOf(bookId).id;
  return own;
}

std::vector<std::string> StateSyncHost::wakeDevices(const std::string& bookId, const BookDoc& doc) const {
  return docWakeDevices(doc, state_.members().membersOf(bookId), state_.device.deviceId);
}

}  // namespace voma
