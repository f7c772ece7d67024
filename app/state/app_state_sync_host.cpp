// The state as the sync coordination sees it: the books' standing, the records a
// round hands the sync client, the catalog rows it stamps, and the writes.
#include "state/app_state_sync_host.h"

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/docs/doc_flow.h"
#include "domain/pairing/member_device.h"
#include "domain/records/merchant.h"
#include "domain/pairing/member_device.h"
#include "domain/sync/access_material.h"
#include "domain/sync/catalog_sync.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/devices/book_peers.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/catalog/book_catalog.h"
#include "state/docs/doc_inbox.h"

namespace voma {
namespace {

// Leaves the stamp out, so a row whose "at" alone changed keeps the same body:
// {"at":5,"name":"Cash"} and {"at":9,"name":"Cash"} both give {"name":"Cash"}.
template <class Row>
std::string bodyOf(const Row& row) {
  Json json = row.toJson();
  json.erase("at");
  return json.dump();
}

// The pointers reach into the vector itself and hold only until it grows, shrinks or is reordered.
template <class Row>
std::vector<Row*> rowsOfBook(std::vector<Row>& rows, const std::string& bookId) {
  std::vector<Row*> found;
  for (Row& row : rows) {
    if (row.bookId == bookId) found.push_back(&row);
  }
  return found;
}

}  // namespace

// Every catalog row of the book, in stamping order, as pointers into the state.
struct StateSyncHost::Rows {
  // Both lists are filled together by add, so index i names the same row in each. The stamp
  // pointers reach into the state and must be used before any table behind them changes.
  std::vector<std::pair<std::string, std::int64_t*>> stamps;
  std::vector<CatalogRow> rows;
  template <class Row>
  void add(const std::string& prefix, const std::string& id, Row& row) {
    // The prefix keeps ids of different tables apart: account "x1" becomes "a:x1" and merchant
    // "x1" becomes "b:x1".
    rows.push_back({prefix + id, bodyOf(row), row.at});
    stamps.emplace_back(prefix + id, &row.at);
  }
};

// The order of the tables and of the rows within them is what ties catalogRows to
// applyCatalogStamps, so both must go through here. Looking up the members with operator[] leaves
// an empty entry for a book that had none.
StateSyncHost::Rows StateSyncHost::rowsOf(const std::string& bookId) const {
  Rows rows;
  for (Person& person : state_.rows_.members[bookId]) rows.add("m:", person.id, person);
  for (PermissionGroup* group : rowsOfBook(state_.rows_.groups, bookId)) rows.add("g:", group->id, *group);
  for (Merchant* merchant : rowsOfBook(state_.merchants, bookId)) rows.add("b:", merchant->id, *merchant);
  // A route is keyed by its document kind, not by an id, so two routes of one book with the same
  // kind would share a key.
  for (DocPipeline* route : rowsOfBook(state_.rows_.pipelines, bookId)) {
    rows.add("p:", std::string(bookDocKindName(route->kind)), *route);
  }
  for (Account* account : rowsOfBook(state_.accounts, bookId)) rows.add("a:", account->id, *account);
  return rows;
}

bool StateSyncHost::isCloudBook(const std::string& bookId) const { return state_.livesOnServer_(bookId); }

// A book without a row is not local either, so a false answer does not prove that it lives on a
// server.
bool StateSyncHost::isLocalBook(const std::string& bookId) const {
  const Book* book = state_.bookById(bookId);
  return book && book->mode == BookMode::local;
}

// Goes by bookContentsReady, the state's own answer, rather than by loaded_ directly.
bool StateSyncHost::isLoaded(const std::string& bookId) const { return state_.bookContentsReady(bookId); }
bool StateSyncHost::isLocked() const { return state_.isLocked(); }
std::string StateSyncHost::currentBookId() const { return state_.currentBookId; }
// Owners and managing members push the catalog. roundArgs stores this answer, and
// addAccessMaterial decides by it whether the members' access lists go along.
bool StateSyncHost::pushesCatalog(const std::string& bookId) const {
  return state_.members().isOwnerOf(bookId) || state_.members().managesBook(bookId);
}

bool StateSyncHost::ownsBook(const std::string& bookId) const { return state_.members().isOwnerOf(bookId); }

// While its owner first publishes the book, every document is pushed from here.
bool StateSyncHost::foreignClosedDoc(const std::string& bookId, const std::string& key) const {
  // True means the document is not to be pushed from here. The key "doc:17" is cut after its
  // four-character prefix to the id "17"; other keys, and documents this device does not hold,
  // answer false.
  if (!key.starts_with("doc:")) return false;
  const std::string docId = key.substr(4);
  const auto doc = std::find_if(state_.rows_.docs.begin(), state_.rows_.docs.end(),
                                [&](const BookDoc& each) { return each.id == docId && each.bookId == bookId; });
  if (doc == state_.rows_.docs.end()) return false;
  const Book* book = state_.bookById(bookId);
  if (book && book->cloudInitializing && state_.members().isOwnerOf(bookId)) return false;
  const std::string& deviceId = state_.device.deviceId;
  // An id that does not look like a device id is passed on as none, so it is not compared as if it
  // were real.
  const std::optional<std::string> device = looksLikeDeviceId(deviceId) ? std::optional(deviceId) : std::nullopt;
  return !syncPushesClosedDoc(*doc, device, state_.members().meOf(bookId).id);
}

bool StateSyncHost::hasRemovedNotice(const std::string& bookId) const {
  return state_.catalog().removalPendingFor(bookId);
}

// Lets go of the contents only: the row in books, the key and the mode mark stay, unlike in
// purgeBookPlain_.
void StateSyncHost::releaseBook(const std::string& bookId) { state_.releaseBookPlain_(bookId); }
void StateSyncHost::pulse() { state_.pingSync(); }
void StateSyncHost::notify() { state_.notifyListeners(); }
void StateSyncHost::roundEnded(const std::string& bookId, bool complete) { state_.docInbox().noteSyncRound(bookId, complete); }
QSettings& StateSyncHost::preferences() { return state_.preferences(); }
Pending StateSyncHost::persistOutbox() { return state_.persistOutbox_(); }

void StateSyncHost::trackWrite(const Pending& write) { state_.trackWrite(write); }
std::shared_ptr<CloudSync> StateSyncHost::cloud() { return state_.cloud_; }

// Collects what a round needs by value, so later changes to the state do not reach into args. Pull
// rounds get the tables but no roles or access material. An unknown book leaves args.book at its
// default.
SyncBookArgs StateSyncHost::roundArgs(const std::string& bookId, CloudSyncPhase phase) {
  SyncBookArgs args;
  args.phase = phase;
  if (const Book* book = state_.bookById(bookId)) {
    args.book = *book;
    // The cover record names the published object; without it no cover is announced.
    args.coverFileId = book->coverFileId;
  }
  args.accounts = state_.accountsOf(bookId);
  args.categories = state_.categoriesOf(bookId);
  // The entries a push sends are copied by the round, a frame's slice at a time.
  // The book's own documents, whether or not it is the one on screen.
  args.docs = docsOf(bookId);
  // Looked up with find, so asking for a book without history leaves no empty entry behind.
  if (const auto records = state_.rows_.history.find(bookId); records != state_.rows_.history.end()) {
    args.changeRecords = records->second;
  }
  if (phase == CloudSyncPhase::push) {
    args.isOwner = state_.members().isOwnerOf(bookId);
    // Must be set before addAccessMaterial, which reads it from args together with the book copied
    // above.
    args.pushesCatalog = pushesCatalog(bookId);
    addAccessMaterial(args);
    if (args.isOwner) args.ownerRoster = state_.bookPeers().ownerRoster(bookId);
  }
  return args;
}

// The owner's own access list, every other member device's list and rights, and
// who may take part in each document.
void StateSyncHost::addAccessMaterial(SyncBookArgs& args) const {
  // The own list and the access plan are added for every pusher, the other members' lists only for
  // one who also pushes the catalog. It relies on args.book being filled.
  const BookAccessInputs in = state_.members().accessInputs(args.book.id);
  args.aclPlain = ownAclPlain(in);
  if (args.pushesCatalog) {
    args.memberAcls = memberAclEntries(in);
    // Whoever reads the catalog gets the keys of the members' access lists and
    // of every account with it.
    args.sharedKeyIds = memberAclIds(in);
    for (const Account& account : state_.accountsOf(args.book.id)) args.sharedKeyIds.insert(account.id);
  }
  args.memberAccess = state_.members().memberAccessPlan(args.book.id);
  // Entries appear only on a match: a document nobody may see gets none, and a member whose
  // devices have no proper id is listed in docMembers but adds nothing to docDevices.
  for (const BookDoc& doc : in.docs) {
    for (const Person& member : in.members) {
      if (!state_.members().docVisibleTo(member, doc)) continue;
      args.docMembers[doc.id].insert(member.id);
      for (const MemberDevice& device : member.boundDevices()) {
        if (looksLikeDeviceId(device.id)) args.docDevices[doc.id].insert(device.id);
      }
    }
  }
}

bool StateSyncHost::keysAccount(const std::string& bookId, const std::string& accountId) const {
  return state_.members().keysAccount(bookId, accountId);
}

void StateSyncHost::notePushed(const std::string& bookId, const std::map<std::string, std::string>& digests) {
  state_.members().noteSyncedDocs(bookId, digests);
}

std::vector<CatalogRow> StateSyncHost::catalogRows(const std::string& bookId) const { return rowsOf(bookId).rows; }

// The stamps are matched by position, so they must come from the rows catalogRows gave, with no
// row added, removed or moved in between. Surplus entries on either side are ignored. With stamps
// 5 and 7 in the state and {5, 9} passed in, only the second row is written.
void StateSyncHost::applyCatalogStamps(const std::string& bookId, const std::vector<std::int64_t>& stamps) {
  Rows rows = rowsOf(bookId);
  bool changed = false;
  for (std::size_t i = 0; i < rows.stamps.size() && i < stamps.size(); ++i) {
    if (*rows.stamps[i].second == stamps[i]) continue;
    *rows.stamps[i].second = stamps[i];
    changed = true;
  }
  // One write covers all changed rows, and when no stamp differs nothing is written.
  if (changed) state_.trackWrite(state_.persistBook(bookId));
}

// Builds the catalog from the state as it is now. Routes and history are filtered here, while the
// other tables come from accessors that take the book id.
Json StateSyncHost::catalogPlain(const std::string& bookId) const {
  const Book* book = state_.bookById(bookId);
  const std::vector<Category> categories = state_.categoriesOf(bookId);
  const std::vector<Account> accounts = state_.accountsOf(bookId);
  const std::vector<Person> members = state_.members().membersOf(bookId);
  const std::vector<PermissionGroup> groups = state_.members().groupsOf(bookId);
  const std::vector<Merchant> merchants = state_.merchantsOf(bookId);
  std::vector<DocPipeline> pipelines;
  for (const DocPipeline& route : state_.rows_.pipelines) {
    if (route.bookId == bookId) pipelines.push_back(route);
  }
  const BookFeatures features = state_.featuresOf(bookId);
  const BookFx fx = state_.fxOf(bookId);
  std::vector<OpRecord> records;
  if (const auto found = state_.rows_.history.find(bookId); found != state_.rows_.history.end()) {
    for (const OpRecord& record : found->second) {
      // Only records about members, the book or accounts travel with the catalog; other scopes
      // stay out.
      if (record.scope == "member" || record.scope == "book" || record.scope == "account") records.push_back(record);
    }
  }
  // The book may be missing; the face then carries a null pointer and zero stamps.
  const CatalogBookFace face{book, book ? book->nameAt : 0, book ? book->currencyAt : 0};
  return catalogSyncPlain(face, CatalogTables{categories, accounts, members, groups, merchants, pipelines, features, fx,
                                              records});
}

// This is the live list with the entries of all books in memory, so users must filter by bookId
// themselves.
std::vector<Tx>& StateSyncHost::transactions() { return state_.transactions; }

// Every hook captures this host, which must therefore outlive the batch using them. The inner
// tasks take their ids and files by value, because the caller's references may be gone before the
// task is done.
PullBatchHooks StateSyncHost::pullBatchHooks() {
  PullBatchHooks hooks;
  hooks.isLocked = [this] { return state_.isLocked(); };
  hooks.persistTxs = [this](std::shared_ptr<const std::vector<Tx>> txs) {
    return state_.persistPulledTxs(std::move(txs), {}, true);
  };
  hooks.forgetTx = [this](const Tx& tx) { return state_.forgetTx(tx); };
  hooks.dropFiles = [this](const std::string& bookId, const std::vector<TxFile>& files) {
    return Pending::start([this, bookId, files] { return state_.ledger().dropTxFiles(bookId, files); });
  };
  hooks.persistBook = [this](const std::string& bookId) {
    BookWriteOptions options;
    // Pulled rows ask for a durable write, unlike the plain persistBook call after stamping.
    options.requireDurable = true;
    return state_.persistBook(bookId, options);
  };
  hooks.backfillRates = [this](const std::string& bookId) {
    return Pending::start([this, bookId] { return state_.ledger().backfillIncomeExpenseFx(bookId); });
  };
  return hooks;
}

// The parameters are references held across a suspension: book id, record, batch and queueRemote
// must stay alive until the returned task has finished.
QCoro::Task<void> StateSyncHost::applyPulled(const std::string& bookId, const Json& record, PullBatchWriter& batch,
                                             const std::function<void(const std::vector<std::string>&)>& queueRemote) {
  // The writer is the device the server names; it proves no right by itself.
  const auto writer = record.find("_syncWriterDevice");
  // A missing field, or one that is not a string, gives an empty writer instead of an exception.
  std::string writerDevice = writer != record.end() && writer->is_string() ? writer->get<std::string>() : "";
  // The opening state tells a joined book's first pull (nothing arms it yet).
  const bool joinPull = state_.opening().openingJoinPull() && state_.opening().openingBookId() == bookId;
  // The context lives in this coroutine's frame and so lasts for the whole of apply.
  PulledContext context{state_.pulledState(), batch, bookId, std::move(writerDevice), joinPull, queueRemote};
  co_await pulled_.apply(record, context);
}

// The owner's device keeps everything; a member's keeps only what its view
// scope and account rights show it.
void StateSyncHost::forgetUnseenTxs(const std::string& bookId, PullBatchWriter& batch) {
  // The owner and an empty id are turned away first, so an owner's entries are never tested
  // against a view scope.
  if (bookId.empty() || state_.members().isOwnerOf(bookId)) return;
  const std::function<bool(const Tx&)> sees = state_.members().txVisibility(bookId);
  // Collected as copies first and handed over after the loop, so the list being walked is not
  // changed under the iteration.
  std::vector<Tx> hidden;
  for (const Tx& tx : state_.transactions) {
    if (tx.bookId == bookId && !sees(tx)) hidden.push_back(tx);
  }
  batch.removeTxs(hidden);
}

// ---- book transfers ----------------------------------------------------------

bool StateSyncHost::transferForbids(const std::string& bookId) const {
  // Either a transfer that forbids syncing or a running rekey is enough to hold the book back.
  return state_.transfers().forbidsSync(bookId) || state_.rekeys().rekeying(bookId);
}

bool StateSyncHost::transferTakesOver(const std::string& bookId) { return state_.transfers().takesOver(bookId); }

// The arguments are taken by value and moved on, so the caller need not keep them alive while the
// task is suspended.
QCoro::Task<SyncReport> StateSyncHost::takeFreshBookId(std::string bookId, bool maintain, bool pullFirst,
                                                       SyncReport report) {
  co_return co_await state_.rekeys().takeFreshBookId(std::move(bookId), maintain, pullFirst, std::move(report));
}

// ---- owner devices and the keys of other devices ------------------------------

RoundMembership* StateSyncHost::membership() { return &state_.bookPeers(); }

}  // namespace voma
