// Opening books: which book is current, decrypting a book's rows into memory in
// the background, which of several quick openings wins, the opening state with
// its delayed reveal, and what could not be read.
#include "state/catalog/book_opening.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

#include "domain/names/category_presets.h"
#include "domain/pairing/cloud_address.h"
#include "domain/common/date_text.h"
#include "domain/common/record_errors.h"
#include "domain/common/white_space.h"
#include "domain/records/tx_text_reader.h"
#include "domain/vault/row_reading.h"
#include "domain/vault/snapshot_reading.h"
#include "domain/vault/book_store.h"
#include "state/kept_book_key.h"
#include "state/owned_task.h"
#include "state/profile/app_profile.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"
#include "state/transfer/saved_cloud_rules.h"
#include "state/tx_id_scan.h"
#include "state/tx_places.h"

namespace voma {
namespace {

constexpr int kRevealMs = 300;
constexpr std::size_t kNoticeQueue = 8;
// Below this many entries a book opens quickly enough from its rows alone.
constexpr std::size_t kSnapshotFromEntries = 256;
// A snapshot is made again once this share of the entries was read from the rows.
constexpr std::size_t kSnapshotRenewShare = 16;
// Room in the entry list for the entries a session posts, made by the readers with
// the list itself: grown at the first post, the list moved every entry on the UI
// thread (88-105 ms at 50,000 entries), and grown after reading, every entry into
// memory never touched before. The room's memory is not touched until used.
constexpr std::size_t kRoomForPosts = 4096;

bool snapshotWanted(const SnapshotOpening<Tx, TxOpeningTally>& ledger, std::size_t listed) {
  if (listed < kSnapshotFromEntries) return false;
  return !ledger.snapshotUsed || ledger.snapshotDamaged || ledger.fromRows * kSnapshotRenewShare > listed;
}

// Rows stay the truth: a snapshot that could not be written is only a slower next opening.
QCoro::Task<> renewLedgerSnapshot(BookStore& store, Bytes key, std::string bookId) {
  try {
    co_await store.writeLedgerSnapshot(std::move(key), bookId);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma open: no ledger snapshot of book" << QString::fromStdString(bookId) << "-"
                         << e.what();
  }
}

// Each entry given the book's id and the entries' id scan, in parts across the
// workers, joined on one: for entries that no tally took (rows read from the vault
// between entries read from a snapshot), the ledger is walked once more, but not
// on the UI thread. The rows stay untouched by others until it ends.
QCoro::Task<std::shared_ptr<TxIdScan>> prepareTxsAside(std::vector<Tx>& rows, const std::string& bookId) {
  using Scan = std::shared_ptr<TxIdScan>;
  QThreadPool& pool = rowReadingPool();
  const auto parts = static_cast<std::size_t>(std::max(1, pool.maxThreadCount()));
  const std::size_t run = std::max<std::size_t>(4096, (rows.size() + parts - 1) / parts);
  std::vector<QFuture<Scan>> scanning;
  const std::size_t runs = std::max<std::size_t>(1, (rows.size() + run - 1) / run);
  for (std::size_t first = 0; scanning.size() < runs; first += run) {
    scanning.push_back(QtConcurrent::run(&pool, [&rows, &bookId, first, run] {
      const std::size_t end = std::min(rows.size(), first + run);
      for (std::size_t at = first; at < end; ++at) {
        if (rows[at].bookId != bookId) rows[at].bookId = bookId;
      }
      return std::make_shared<TxIdScan>(scanTxIds(rows, first, end));
    }));
  }
  auto scans = std::make_shared<std::vector<Scan>>();
  for (QFuture<Scan>& part : scanning) scans->push_back(co_await part);
  QFuture<Scan> joining = QtConcurrent::run(&pool, [scans] {
    for (std::size_t at = 1; at < scans->size(); ++at) joinTxIdScan(*scans->front(), std::move(*(*scans)[at]));
    return scans->front();
  });
  co_return co_await joining;
}

// The skeletons the lists and logs write their dates with.
const std::vector<std::string> kListDateSkeletons{"Hm", "MMMd", "yMMMd", "MMMEd", "yMMM", "MMM", "d"};

// The language the pages write in, chosen as they choose it: the one set in the
// profile, else the first of the system's that the interface speaks, else English.
std::string pagesLanguage(const std::optional<std::string>& chosen) {
  static const std::set<std::string> spoken{"en", "ru", "zh"};
  const QStringList candidates =
      chosen && !chosen->empty() ? QStringList{QString::fromStdString(*chosen)} : QLocale().uiLanguages();
  for (const QString& locale : candidates) {
    const std::string name = locale.trimmed().toLower().toStdString();
    const std::string code = name.substr(0, name.find_first_of("-_.@"));
    if (spoken.contains(code)) return code;
  }
  return "en";
}

QCoro::Task<> takeDateFormatsWhenMade(QFuture<std::shared_ptr<MadeDateFormats>> making, LifeWatch alive) {
  const std::shared_ptr<MadeDateFormats> made = co_await making;
  alive.check();
  takeDateFormats(std::move(*made));
}

// `stamped`: the fresh rows all carry the book's id already.
template <class Row>
void replaceBookRows(std::vector<Row>& rows, const std::string& bookId, std::vector<Row> fresh, bool stamped = false) {
  std::erase_if(rows, [&](const Row& row) { return row.bookId == bookId; });
  if (!stamped) {
    for (Row& row : fresh) {
      if (row.bookId != bookId) row.bookId = bookId;
    }
  }
  // Usually only the book being opened is in memory: its rows are taken whole.
  if (rows.empty()) {
    rows = std::move(fresh);
    return;
  }
  rows.reserve(rows.size() + fresh.size());
  std::move(fresh.begin(), fresh.end(), std::back_inserter(rows));
}

// The latest time of a book edit whose text records the change of a face field
// to this value ("name: old → new"); 0 when there is none.
std::int64_t legacyFaceAt(const std::vector<OpRecord>& records, const std::string& prefix, const std::string& value) {
  const std::string ending = "→" + singleLine(value);
  std::int64_t latest = 0;
  for (const OpRecord& record : records) {
    if (record.scope != "book" || record.action != "edit" || !record.text) continue;
    const std::string& text = *record.text;
    if (!text.starts_with(prefix) || !text.ends_with(ending)) continue;
    latest = std::max(latest, Clock::toMillis(record.at));
  }
  return latest;
}

std::string trimmed(const std::optional<std::string>& text) {
  return std::string(trimWhiteSpace(text.value_or(std::string())));
}

template <class T>
std::optional<T> firstOf(std::initializer_list<std::optional<T>> choices) {
  for (const auto& choice : choices) {
    if (choice) return choice;
  }
  return std::nullopt;
}

}  // namespace

BookOpening::BookOpening(StateCore& core, OpeningHost& host, BookMembers& members, AppProfile& profile)
    : core_(core), host_(host), members_(members), profile_(profile) {}

BookOpening::~BookOpening() { lifetime_.end(); }

Pending BookOpening::startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work) {
  const LifeWatch alive = lifetime_.watch();
  return startOwned(alive, [alive, work = std::move(work)]() { return work(alive); });
}

// ---- requesting --------------------------------------------------------------

void BookOpening::requestBook(const std::string& bookId) {
  if (host_.anyRemovalPending() || bookId.empty() || !core_.bookById(bookId)) return;
  core_.rows().currentBookId = bookId;
  host_.refreshTodo();
  if (host_.isLocked()) {
    core_.notifyListeners();
    host_.persistCatalog();
    return;
  }
  if (!core_.bookContentsReady(bookId)) arm(bookId);
  core_.notifyListeners();
  host_.persistCatalog();
  startTask_([this, bookId](LifeWatch) { return openResident(bookId); });
}

void BookOpening::finishOpeningBook() {
  const std::string& current = core_.rows().currentBookId;
  if (host_.isLocked() || current.empty() || core_.bookContentsReady(current)) return;
  const std::string bookId = current;
  startTask_([this, bookId](LifeWatch) { return openResident(bookId); });
}

void BookOpening::reopen(const std::string& bookId) {
  arm(bookId);
  startTask_([this, bookId](LifeWatch) { return openResident(bookId); });
}

std::optional<BookOpening::OpeningProgress> BookOpening::openingProgress() const {
  if (!openingBookId_ || !openingRevealed_ || !openingDone_ || !openingTotal_ || *openingTotal_ <= 0) {
    return std::nullopt;
  }
  return OpeningProgress{*openingDone_, *openingTotal_};
}

// ---- opening -----------------------------------------------------------------

QCoro::Task<> BookOpening::openResident(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (bookId.empty()) co_return;
  if (core_.bookContentsReady(bookId)) {
    showOpenedBook_(bookId);
    host_.releaseOthers(bookId);
    if (!openingJoinPull_) clear(bookId);
    host_.publishNow();
    core_.sync().syncIfEntered(bookId);
    co_return;
  }
  const std::int64_t generation = ++openGeneration_;
  ++openingsRunning_;
  const auto ended = qScopeGuard([this, alive] {
    if (alive.alive()) --openingsRunning_;
  });
  arm(bookId);
  openingDone_.reset();
  openingTotal_.reset();
  bool hydrated = false;
  try {
    const std::optional<Bytes> key = co_await keptBookKey(host_, bookId);
    alive.check();
    if (!key && !host_.isLocked()) {
      const bool lost = co_await host_.bookKeyLost(bookId);
      alive.check();
      if (lost) noteReadProblem_(bookId, BookReadProblem::locked);
    }
    if (key && keepSkeleton_(bookId, generation)) {
      QPointer<BookOpening> self(this);
      BookStore::Progress progress = [self, bookId, generation](std::int64_t done, std::int64_t total) {
        if (!self || !self->keepSkeleton_(bookId, generation)) return;
        self->openingDone_ = done;
        self->openingTotal_ = total;
        self->core_.notifyListeners();
      };
      co_await hydrateBook_(bookId, *key, std::move(progress));
      alive.check();
      hydrated = true;
    }
    // Contents decrypted while the app locked meanwhile are not kept.
    if (hydrated && host_.isLocked()) {
      host_.releaseContents(bookId);
      hydrated = false;
    }
    // A book removed while it was read (a wipe, a deletion) stays gone.
    const bool removed = !core_.bookById(bookId);
    if (removed || !keepSkeleton_(bookId, generation)) {
      if (hydrated && (core_.rows().currentBookId != bookId || removed)) host_.releaseContents(bookId);
      if (generation == openGeneration_) {
        clear(bookId);
        host_.publishNow();
      }
      co_return;
    }
    showOpenedBook_(bookId);
    if (hydrated) {
      host_.holdOpened(bookId);
      host_.releaseOthers(bookId);
    }
    clear(bookId);
    host_.publishNow();
    if (hydrated) core_.sync().syncIfEntered(bookId);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma open: book" << QString::fromStdString(bookId) << "not opened:" << e.what();
    // A read that fails after the state went (its store closed under it) leaves
    // nothing of the state to tidy.
    if (!alive.alive()) co_return;
    if (keepSkeleton_(bookId, generation)) {
      clear(bookId);
      host_.publishNow();
    }
  }
}

bool BookOpening::keepSkeleton_(const std::string& bookId, std::int64_t generation) const {
  return generation == openGeneration_ && openingBookId_ == bookId;
}

// ---- hydrating ---------------------------------------------------------------

QCoro::Task<> BookOpening::hydrateBook_(std::string bookId, Bytes key, BookStore::Progress onProgress) {
  const LifeWatch alive = lifetime_.watch();
  makeDateFormatsAside_();
  host_.bookKeys()[bookId] = key;
  const bool joined = co_await core_.sync().isJoined(bookId);
  alive.check();
  if (joined) host_.noteJoined(bookId);

  // A configuration that cannot be read leaves the book closed: shown empty it
  // would invite edits that replace what is stored.
  std::optional<BookConfigPayload> config;
  try {
    if (const std::optional<Json> stored = host_.store()->readConfigPayload(key, bookId)) {
      config = BookConfigPayload::fromJson(*stored);
    }
  } catch (const std::exception&) {
    noteReadProblem_(bookId, BookReadProblem::unreadableConfig);
    throw;
  }
  if (config) mergeConfig_(bookId, std::move(*config));

  co_await readLedgerRows_(bookId, key, std::move(onProgress));
  alive.check();
  co_await dropCoverBlob(bookId);
  alive.check();
  co_await absorbHydratedCloud_(bookId);
  alive.check();
  // A failed catalog write is reported by the chain; the book is open all the same.
  co_await host_.persistCatalog().settled();
}

void BookOpening::mergeConfig_(const std::string& bookId, BookConfigPayload config) {
  BookRows& held = core_.rows();
  const auto row =
      std::find_if(held.books.begin(), held.books.end(), [&](const Book& each) { return each.id == bookId; });
  if (row != held.books.end()) *row = mergedFace_(config, *row);
  members_.mergeMembers(bookId, config.members);
  replaceBookRows(held.accounts, bookId, std::move(config.accounts));
  replaceBookRows(held.merchants, bookId, std::move(config.merchants));
  replaceBookRows(held.ownerDevices, bookId, std::move(config.ownerDevices));
  members_.setGroupsOf(bookId, config.permGroups);
  replaceBookRows(held.pipelines, bookId, std::move(config.pipelines));
  held.features[bookId] = config.features;
  held.fx[bookId] = config.fx;
  held.history[bookId] = std::move(config.records);

  std::vector<Category> read;
  if (config.categories) {
    read = std::move(*config.categories);
  } else if (!core_.isJoinedBook(bookId)) {
    read = catalogCategories(bookId);
  }
  const std::size_t before = read.size();
  for (Category& category : read) category.bookId = bookId;
  std::vector<Category> repaired = attachLevel1(read);
  if (repaired.size() != before) categoryRepairs_.insert(bookId);
  replaceBookRows(held.categories, bookId, std::move(repaired));
  core_.markIdsStale();
  if (bookId == held.currentBookId) core_.notifyListeners();
}

Book BookOpening::mergedFace_(const BookConfigPayload& config, const Book& row) const {
  const Book& stored = config.book;
  Book face = row;
  const std::string name = trimmed(stored.name);
  if (!name.empty()) face.name = name;
  face.nameAt = stored.nameAt >= 1 ? stored.nameAt : legacyFaceAt(config.records, "name:", stored.name);
  face.currencyAt =
      stored.currencyAt >= 1 ? stored.currencyAt : legacyFaceAt(config.records, "currency:", stored.baseCurrency);
  face.coverAt = stored.coverAt;
  face.cloudInitializing = stored.cloudInitializing;
  face.mode = stored.mode;
  face.baseCurrency = stored.baseCurrency;
  face.restrictedView = stored.restrictedView;
  if (stored.mode == BookMode::local) {
    face.serverUrl.reset();
    face.tlsPin.reset();
    face.serverKey.reset();
    return face;
  }
  const SavedCloud* saved = cloudByUrl(host_.clouds(), row.serverUrl.value_or(std::string()));
  if (saved && saved->cloudId.empty()) saved = nullptr;
  using Text = std::optional<std::string>;
  face.serverUrl = firstOf<std::string>({saved ? Text(saved->url) : Text(), stored.serverUrl, row.serverUrl});
  face.tlsPin = firstOf<std::string>({saved ? Text(saved->pin) : Text(), stored.tlsPin, row.tlsPin});
  face.serverKey = firstOf<std::string>(
      {saved && !saved->token.empty() ? Text(saved->token) : Text(), stored.serverKey, row.serverKey});
  return face;
}

QCoro::Task<> BookOpening::readLedgerRows_(std::string bookId, Bytes key, BookStore::Progress onProgress) {
  const LifeWatch alive = lifetime_.watch();
  BookRows& held = core_.rows();
  std::vector<std::string> kinds{"tx", "doc", "shortcut"};
  // The snapshot is read while the rows are listed; the task touches nothing of this state.
  TxOpeningTally blankBox{bookId, 0, {}, {}};
  QCoro::Task<SharedSnapshotSlots<Tx, TxOpeningTally>> readingSnapshot =
      readSnapshotSlots<Tx, TxTextReader, TxOpeningTally>(key, bookId, "tx", host_.store()->snapshots(), onProgress,
                                                          std::move(blankBox), kRoomForPosts);
  const std::vector<SharedListing> listed = co_await host_.store()->listRows(bookId, std::move(kinds));
  alive.check();
  if (std::all_of(listed.begin(), listed.end(), [](const SharedListing& rows) { return rows->empty(); })) {
    if (co_await readLegacyLedger_(bookId, key)) co_return;
    alive.check();
  }

  // The three kinds are read at once; the tasks touch nothing of this state.
  QCoro::Task<OpenedRows<BookDoc>> readingDocs = openRowsAside<BookDoc>(key, listed[1]);
  QCoro::Task<OpenedRows<ComposeShortcut>> readingShortcuts = openRowsAside<ComposeShortcut>(key, listed[2]);
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  TxOpeningTally blank{bookId, listed[0]->size(), {}, {}};
  QCoro::Task<SnapshotOpening<Tx, TxOpeningTally>> readingLedger =
      openRowsOnSnapshot<Tx, TxTextReader, TxOpeningTally>(key, listed[0], std::move(readingSnapshot),
                                                           host_.store()->snapshots(), std::move(onProgress),
                                                           std::move(blank), kRoomForPosts);
  SnapshotOpening<Tx, TxOpeningTally> ledger = co_await std::move(readingLedger);
  alive.check();
  OpenedRows<Tx, TxOpeningTally> txs = std::move(ledger.opened);
  // The parts' ids are joined on one worker while another places the entries.
  QFuture<std::shared_ptr<TxIdScan>> joiningIds;
  if (ledger.tallied) {
    joiningIds = QtConcurrent::run(&rowReadingPool(), [tally = std::move(txs.tally)]() mutable {
      return std::make_shared<TxIdScan>(std::move(tally).joined());
    });
  } else {
    std::shared_ptr<TxIdScan> scanned = co_await prepareTxsAside(txs.rows, bookId);
    alive.check();
    joiningIds = QtFuture::makeReadyFuture(std::move(scanned));
  }
  // Where each entry sits, found while the other kinds are read: the first look-up
  // of an entry by id would otherwise index them all on the UI thread. The readers
  // made the room for posts with the list; asked for again it costs nothing then.
  auto ledgerRows = std::make_shared<std::vector<Tx>>(std::move(txs.rows));
  QFuture<std::shared_ptr<TxPlaces>> placing = QtConcurrent::run(&rowReadingPool(), [ledgerRows, bookId] {
    ledgerRows->reserve(ledgerRows->size() + kRoomForPosts);
    return std::make_shared<TxPlaces>(TxPlaces::madeFor(*ledgerRows, bookId));
  });
  OpenedRows<BookDoc> docs = co_await std::move(readingDocs);
  alive.check();
  OpenedRows<ComposeShortcut> shortcuts = co_await std::move(readingShortcuts);
  alive.check();
  const std::shared_ptr<TxPlaces> places = co_await placing;
  alive.check();
  const std::shared_ptr<TxIdScan> idScan = co_await joiningIds;
  alive.check();
  txs.rows = std::move(*ledgerRows);

  // Rows this device cannot read stay in the vault, and whole-kind writes keep them.
  std::map<std::string, std::set<std::string>> unreadable;
  const auto keep = [&](const std::string& kind, const std::vector<std::string>& ids) {
    unreadable[kind].insert(ids.begin(), ids.end());
  };
  keep("tx", txs.unopened);
  keep("tx", txs.unreadable);
  keep("doc", docs.unopened);
  keep("doc", docs.unreadable);
  keep("shortcut", shortcuts.unopened);
  keep("shortcut", shortcuts.unreadable);
  std::int64_t skipped = 0;
  for (const auto& [kind, ids] : unreadable) skipped += static_cast<std::int64_t>(ids.size());
  unreadableRows_[bookId] = std::move(unreadable);
  if (skipped > 0) {
    qWarning().noquote() << "voma open: book" << QString::fromStdString(bookId) << "skipped" << skipped
                         << "unreadable rows";
    noteReadProblem_(bookId, BookReadProblem::unreadableRows, skipped);
  }

  // The places hold for the list only when it is this book's rows alone.
  const bool wholeList = std::all_of(held.transactions.begin(), held.transactions.end(),
                                     [&](const Tx& tx) { return tx.bookId == bookId; });
  replaceBookRows(held.transactions, bookId, std::move(txs.rows), true);
  if (wholeList) host_.adoptTxPlaces(std::move(*places));
  replaceBookRows(held.docs, bookId, std::move(docs.rows));
  replaceBookRows(held.shortcuts, bookId, std::move(shortcuts.rows));
  core_.markIdsStale();
  core_.ensureLedgerDefaults();
  host_.adoptTxIds(std::move(*idScan));
  host_.liftIds();
  host_.markLoaded(bookId);
  // Made in the background once the book is open, from the rows as stored then;
  // never for a book removed while it opened (a removal from now on stops the write).
  if (snapshotWanted(ledger, listed[0]->size()) && core_.bookById(bookId)) {
    startTask_([this, key, bookId](LifeWatch) { return renewLedgerSnapshot(*host_.store(), key, bookId); });
  }
  if (categoryRepairs_.erase(bookId) > 0) co_await core_.persistBook(bookId, {});
  alive.check();
  host_.markModeKnown(bookId);
}

// An older book kept its whole ledger in one row: it is read once more and
// written as one row per record, and the old row is left where it is.
QCoro::Task<bool> BookOpening::readLegacyLedger_(std::string bookId, Bytes key) {
  const LifeWatch alive = lifetime_.watch();
  BookRows& held = core_.rows();
  const std::optional<Json> stored = host_.store()->readPayload(key, bookId, "meta", "ledger");
  if (!stored) co_return false;
  BookLedgerPayload ledger;
  try {
    ledger = BookLedgerPayload::fromJson(*stored);
  } catch (const std::exception&) {
    noteReadProblem_(bookId, BookReadProblem::unreadableRows, 1);
    throw;
  }
  replaceBookRows(held.transactions, bookId, std::move(ledger.transactions));
  replaceBookRows(held.docs, bookId, std::move(ledger.bookDocs));
  replaceBookRows(held.shortcuts, bookId, std::move(ledger.shortcuts));
  unreadableRows_.erase(bookId);
  core_.markIdsStale();
  core_.ensureLedgerDefaults();
  host_.liftIds();
  host_.markLoaded(bookId);
  categoryRepairs_.erase(bookId);
  co_await host_.persistTxRows(bookId);
  alive.check();
  co_await core_.persistBook(bookId, {});
  alive.check();
  co_return true;
}

// ---- the book's connection and its older cover row ----------------------------

QCoro::Task<> BookOpening::absorbHydratedCloud_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  BookRows& held = core_.rows();
  std::vector<SavedCloud>& clouds = host_.clouds();
  const Book* row = core_.bookById(bookId);
  if (!row || row->mode == BookMode::local) co_return;
  const std::string address = normalizeCloudUrl(trimmed(row->serverUrl));
  if (address.empty() || !cloudAddressOk(address)) co_return;
  const std::string pin = trimmed(row->tlsPin);
  const std::string key = trimmed(row->serverKey);
  if (pin.empty()) co_return;

  const auto findSaved = [&] {
    return std::find_if(clouds.begin(), clouds.end(),
                        [&](const SavedCloud& cloud) { return normalizeCloudUrl(cloud.url) == address; });
  };
  auto saved = findSaved();
  if (saved == clouds.end()) {
    SavedCloud cloud;
    cloud.id = core_.nextId("cloud");
    cloud.name = cloudHostLabel(address);
    cloud.url = address;
    cloud.pin = pin;
    cloud.token = key;
    clouds.push_back(std::move(cloud));
    core_.notifyListeners();
    co_await profile_.persist(host_.appLockOn());
    alive.check();
    co_return;
  }
  if (saved->token.empty() && !key.empty()) {
    saved->token = key;
    core_.notifyListeners();
    co_await profile_.persist(host_.appLockOn());
    alive.check();
    saved = findSaved();
    if (saved == clouds.end()) co_return;
  }
  const SavedCloud cloud = *saved;
  if (pin == cloud.pin && address == cloud.url && (cloud.token.empty() || cloud.token == key)) co_return;
  const auto current =
      std::find_if(held.books.begin(), held.books.end(), [&](const Book& each) { return each.id == bookId; });
  if (current == held.books.end()) co_return;
  current->serverUrl = cloud.url;
  current->tlsPin = cloud.pin;
  current->serverKey = cloud.token.empty() ? current->serverKey : std::optional<std::string>(cloud.token);
  co_await core_.persistBook(bookId, {});
}

QCoro::Task<> BookOpening::dropCoverBlob(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  // Once the marker is written, an opening writes nothing.
  if (host_.isLocked() || host_.store()->isDeletedMarker(bookId, "cover", "meta")) co_return;
  const std::optional<Bytes> key = co_await host_.bookKey(bookId);
  alive.check();
  if (key) host_.store()->putPayload(*key, bookId, "meta", "cover", Json::object(), 0, true);
}

// ---- the opening state -------------------------------------------------------

void BookOpening::arm(const std::string& bookId) {
  if (openingBookId_ != bookId) {
    if (revealTimer_) revealTimer_->stop();
    openingRevealed_ = false;
    if (!revealTimer_) {
      revealTimer_ = new QTimer(this);
      revealTimer_->setSingleShot(true);
      revealTimer_->setTimerType(Qt::PreciseTimer);
      connect(revealTimer_, &QTimer::timeout, this, [this] {
        if (!openingBookId_) return;
        openingRevealed_ = true;
        core_.notifyListeners();
      });
    }
    revealTimer_->start(kRevealMs);
  }
  openingBookId_ = bookId;
  openingJoinPull_ = false;
}

void BookOpening::armJoinPull(const std::string& bookId) {
  if (revealTimer_) revealTimer_->stop();
  openingBookId_ = bookId;
  openingRevealed_ = true;
  openingJoinPull_ = true;
  openingDone_ = 0;
  openingTotal_.reset();
  core_.notifyListeners();
}

void BookOpening::noteJoinPull(const std::string& bookId, std::int64_t done, std::int64_t total) {
  if (!openingJoinPull_ || openingBookId_ != bookId) return;
  openingDone_ = done;
  openingTotal_ = total;
  core_.notifyListeners();
}

void BookOpening::clear(const std::string& bookId) {
  if (openingBookId_ && *openingBookId_ != bookId) return;
  if (revealTimer_) revealTimer_->stop();
  openingBookId_.reset();
  openingDone_.reset();
  openingTotal_.reset();
  openingRevealed_ = false;
  openingJoinPull_ = false;
}

void BookOpening::showOpenedBook_(const std::string& bookId) {
  if (core_.rows().currentBookId != bookId) core_.rows().currentBookId = bookId;
}

// Once per language: a screen that writes dates before they are taken makes its own.
void BookOpening::makeDateFormatsAside_() {
  const std::string language = pagesLanguage(profile_.localeOverride);
  if (!datesMadeFor_.insert(language).second) return;
  QFuture<std::shared_ptr<MadeDateFormats>> making = QtConcurrent::run([language] {
    return std::make_shared<MadeDateFormats>(makeDateFormats(language, kListDateSkeletons));
  });
  startTask_([making](LifeWatch alive) { return takeDateFormatsWhenMade(making, alive); });
}

// ---- notices -----------------------------------------------------------------

void BookOpening::noteReadProblem_(const std::string& bookId, BookReadProblem problem, std::int64_t rows) {
  const Book* row = core_.bookById(bookId);
  BookReadNotice notice{bookId, row ? row->name : std::string(), problem, rows};
  std::erase_if(bookReadNotices_, [&](const BookReadNotice& each) {
    return each.bookId == bookId && each.problem == problem;
  });
  bookReadNotices_.push_back(std::move(notice));
  if (bookReadNotices_.size() > kNoticeQueue) bookReadNotices_.erase(bookReadNotices_.begin());
  core_.notifyListeners();
}

std::vector<BookReadNotice> BookOpening::takeBookReadNotices() {
  std::vector<BookReadNotice> taken;
  taken.swap(bookReadNotices_);
  return taken;
}

void BookOpening::forgetBook(const std::string& bookId) {
  unreadableRows_.erase(bookId);
  categoryRepairs_.erase(bookId);
}

std::set<std::string> BookOpening::unreadableRows(const std::string& bookId, const std::string& kind) const {
  const auto book = unreadableRows_.find(bookId);
  if (book == unreadableRows_.end()) return {};
  const auto ids = book->second.find(kind);
  return ids == book->second.end() ? std::set<std::string>{} : ids->second;
}

}  // namespace voma
