#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <cstdio>

#include "domain/common/clock.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"
#include "state/figures/book_figures.h"
#include "state/catalog/book_opening.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/transfer/book_rekey.h"
#include "state/preferences.h"

namespace voma {
namespace {

// Each slice is one vault transaction, and each commit waits for the disk: rows
// written with progress to show go in slices of 128, the others (a pulled page)
// in slices of up to 1024.
constexpr std::size_t kTxBatch = 128;
constexpr std::size_t kQuietTxBatch = 1024;

// Local date-time without zone: milliseconds always, microseconds when present.
std::string isoLocal(TimePoint instant) {
  const LocalTime t = Clock::toLocal(instant);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.microsecond / 1000);
  std::string result = text;
  if (t.microsecond % 1000 != 0) {
    std::snprintf(text, sizeof text, "%03d", t.microsecond % 1000);
    result += text;
  }
  return result;
}

template <class Row>
std::vector<Row> rowsOf(const std::vector<Row>& rows, const std::string& bookId) {
  std::vector<Row> result;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
               [&](const Row& row) { return row.bookId == bookId; });
  return result;
}

template <class Row>
std::vector<PayloadItem> payloadItems(const std::vector<Row>& rows) {
  std::vector<PayloadItem> items;
  for (const Row& row : rows) items.push_back({row.id, row.toJson()});
  return items;
}

}  // namespace

// ---- catalog ---------------------------------------------------------------

Pending AppState::persistCatalog() {
  return writes_.catalog([this] { return writeCatalog_(); });
}

// Ids are often minted many at a time: their counter reaches the catalog in one
// write at the next turn of the event loop. A flush waits for that write too.
void AppState::persistCatalogSoon_() {
  if (catalogSoon_) return;
  catalogSoon_ = true;
  trackWrite(startTask_([this](LifeWatch alive) -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    alive.check();
    catalogSoon_ = false;
    co_await persistCatalog();
  }));
}

QString AppState::catalogText_() const {
  Json list = Json::array();
  for (const Book& row : books) {
    // A book moving to a fresh id is stored under its old one until its rows are written.
    const Book& each = rekey_->storedFace(row);
    Json item = Json::object();
    item["id"] = each.id;
    item["name"] = each.name;
    if (each.coverPath && !each.coverPath->empty()) item["cover"] = *each.coverPath;
    if (each.coverFileId && !each.coverFileId->empty()) item["coverFile"] = *each.coverFileId;
    if (each.coverWant && !each.coverWant->empty()) item["coverWant"] = *each.coverWant;
    if (modeKnown_.contains(row.id)) item["mode"] = std::string(bookModeName(each.mode));
    list.push_back(std::move(item));
  }
  Json catalog = Json::object();
  catalog["currentBookId"] = rekey_->storedId(currentBookId);
  catalog["seq"] = seq_;
  catalog["month"] = isoLocal(figures_->month);
  catalog["books"] = std::move(list);
  return QString::fromStdString(catalog.dump());
}

// The text is taken when the write begins and stored on the preferences' own
// thread; the chain moves on once it is in the file.
QCoro::Task<> AppState::writeCatalog_() {
  const LifeWatch alive = lifetime_.watch();
  const QString text = catalogText_();
  if (!catalogOnDiskRead_) {
    catalogOnDiskRead_ = true;
    const QVariant stored = prefs_->value(QStringLiteral("book_catalog"));
    if (prefs_->status() == QSettings::NoError && stored.isValid()) catalogOnDisk_ = stored.toString();
  }
  // Every opening asks for this write; an unchanged catalog that is on disk is not
  // written again (after a failed write it is).
  if (catalogOnDisk_ == text) co_return;
  catalogOnDisk_.reset();
  co_await writePreferenceAside(*prefs_, QStringLiteral("book_catalog"), text);
  alive.check();
  catalogOnDisk_ = text;
}

// ---- books -----------------------------------------------------------------

std::optional<BookConfigPayload> AppState::configOf(const std::string& bookId) const {
  const auto last = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
  if (last == books.rend()) return std::nullopt;
  BookConfigPayload payload;
  payload.book = *last;
  payload.members = members_->membersOf(bookId);
  payload.accounts = rowsOf(accounts, bookId);
  payload.merchants = rowsOf(merchants, bookId);
  payload.ownerDevices = rowsOf(rows_.ownerDevices, bookId);
  payload.permGroups = rowsOf(rows_.groups, bookId);
  payload.pipelines = rowsOf(rows_.pipelines, bookId);
  if (const auto it = rows_.features.find(bookId); it != rows_.features.end()) payload.features = it->second;
  payload.categories = categoriesOf(bookId);
  if (const auto it = rows_.fx.find(bookId); it != rows_.fx.end()) payload.fx = it->second;
  if (const auto it = rows_.history.find(bookId); it != rows_.history.end()) payload.records = it->second;
  return payload;
}

Pending AppState::persistBook(const std::string& bookId, BookWriteOptions options) {
  std::optional<BookConfigPayload> payload;
  if (!bookId.empty() && loaded_.contains(bookId)) payload = configOf(bookId);
  if (!payload) {
    if (!options.requireDurable) return Pending::completed();
    return Pending::start([]() -> QCoro::Task<> { throw SyncLocked(); co_return; });
  }
  std::optional<std::vector<BookDoc>> docs;
  if (options.writeDocs) docs = rowsOf(rows_.docs, bookId);
  std::optional<std::vector<ComposeShortcut>> shortcuts;
  if (options.writeShortcuts) shortcuts = rowsOf(rows_.shortcuts, bookId);
  const bool durable = options.requireDurable;
  return writes_.book(bookId, [this, bookId, payload = std::move(*payload), docs = std::move(docs),
                               shortcuts = std::move(shortcuts),
                               durable]() { return writeBook_(bookId, payload, docs, shortcuts, durable); });
}

QCoro::Task<> AppState::writeBook_(std::string bookId, BookConfigPayload payload,
                                   std::optional<std::vector<BookDoc>> docs,
                                   std::optional<std::vector<ComposeShortcut>> shortcuts, bool requireDurable) {
  const LifeWatch alive = lifetime_.watch();
  if (const std::optional<Pending> settlement = writes_.settlementOf(bookId)) {
    co_await settlement->settled();
    alive.check();
  }
  if (!store_) co_return;
  const std::optional<Bytes> key = co_await keys_.ensure(bookId);
  alive.check();
  if (!key) {
    if (requireDurable) throw SyncLocked();
    co_return;
  }
  BookRowsWrite write;
  write.config = payload.toJson();
  write.configRev = ++revConfig_[bookId];
  write.ledgerRev = revLedger_[bookId];
  if (docs) write.kinds.push_back({"doc", payloadItems(*docs), opening_->unreadableRows(bookId, "doc")});
  if (shortcuts) {
    write.kinds.push_back({"shortcut", payloadItems(*shortcuts), opening_->unreadableRows(bookId, "shortcut")});
  }
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<RevisionMarks> writing = store_->writeBookAside(*key, bookId, std::move(write));
  const RevisionMarks last = co_await std::move(writing);
  alive.check();
  revConfig_[bookId] = std::max(revConfig_[bookId], last.config);
  if (last.ledger > revLedger_[bookId]) revLedger_[bookId] = last.ledger;
  co_await persistCatalog();
}

// ---- transactions ----------------------------------------------------------

Pending AppState::persistTx(const Tx& tx) {
  return writes_.entries(QStringLiteral("transaction"), [this, tx] { return writeTxRow_(tx, false); });
}

Pending AppState::forgetTx(const Tx& tx) {
  return writes_.entries(QStringLiteral("transaction removal"),
                          [this, tx] { return writeTxRow_(tx, true); });
}

QCoro::Task<> AppState::writeTxRow_(Tx tx, bool gone) {
  const LifeWatch alive = lifetime_.watch();
  if (!store_ || tx.bookId.empty() || tx.id.empty() || isLocked()) co_return;
  const std::optional<Bytes> key = co_await keys_.ensure(tx.bookId);
  alive.check();
  if (!key) co_return;
  const std::int64_t rev = ++revLedger_[tx.bookId];
  // Sealed and stored on the vault's writer: the chain waits, the UI thread does not.
  QCoro::Task<void> writing =
      store_->putPayloadAside(*key, tx.bookId, tx.id, "tx", gone ? Json::object() : tx.toJson(), rev, gone);
  co_await std::move(writing);
  alive.check();
}

QCoro::Task<> AppState::persistTxRows(std::string bookId) {
  co_await persistPulledTxs(rowsOf(transactions, bookId));
}

Pending AppState::persistPulledTxs(std::vector<Tx> txs, WriteProgress onProgress, bool requireDurable) {
  return persistPulledTxs(std::make_shared<const std::vector<Tx>>(std::move(txs)), std::move(onProgress),
                          requireDurable);
}

Pending AppState::persistPulledTxs(std::shared_ptr<const std::vector<Tx>> txs, WriteProgress onProgress,
                                   bool requireDurable) {
  if (txs->empty()) return Pending::completed();
  // Held, not captured: the chain calls its work with a copy of what it captured.
  auto held = std::move(txs);
  return writes_.entries(QStringLiteral("transactions"),
                          [this, held = std::move(held), onProgress = std::move(onProgress), requireDurable] {
                            return writePulledTxs_(held, onProgress, requireDurable);
                          });
}

QCoro::Task<> AppState::writePulledTxs_(std::shared_ptr<const std::vector<Tx>> txs, WriteProgress onProgress,
                                        bool requireDurable) {
  const LifeWatch alive = lifetime_.watch();
  // The entries are many: they are let go on a worker, as the rows are made there.
  const auto release = qScopeGuard([&txs] { releaseOnWorker(std::move(txs)); });
  if (!store_) co_return;
  if (isLocked()) {
    if (requireDurable) throw SyncLocked();
    co_return;
  }
  // The places of each book's entries, the books in the order they first come.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> byBook;
  for (std::size_t at = 0; at < txs->size(); ++at) {
    const std::string& bookId = (*txs)[at].bookId;
    auto book = std::find_if(byBook.begin(), byBook.end(), [&](const auto& each) { return each.first == bookId; });
    if (book == byBook.end()) book = byBook.insert(byBook.end(), {bookId, {}});
    book->second.push_back(at);
  }
  const auto total = static_cast<std::int64_t>(txs->size());
  std::int64_t done = 0;
  if (onProgress) onProgress(0, total);
  for (auto& book : byBook) {
    const std::string& bookId = book.first;
    const std::optional<Bytes> key = co_await keys_.ensure(bookId);
    alive.check();
    if (!key) {
      if (requireDurable) throw SyncLocked();
      continue;
    }
    const auto bookPlaces = std::make_shared<const std::vector<std::size_t>>(std::move(book.second));
    const std::size_t slice = onProgress ? kTxBatch : kQuietTxBatch;
    for (std::size_t start = 0; start < bookPlaces->size(); start += slice) {
      const std::size_t end = std::min(bookPlaces->size(), start + slice);
      if (!store_) {  // the vault closed meanwhile
        if (requireDurable) throw SyncLocked();
        co_return;
      }
      const std::int64_t before = revLedger_[bookId];
      revLedger_[bookId] = before + static_cast<std::int64_t>(end - start);
      // Made, sealed and stored on a worker: a large pull leaves the UI thread free.
      // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
      std::function<std::vector<PayloadItem>()> makeItems = [txs, bookPlaces, start, end] {
        std::vector<PayloadItem> items;
        items.reserve(end - start);
        for (std::size_t at = start; at < end; ++at) {
          const Tx& tx = (*txs)[(*bookPlaces)[at]];
          items.push_back({tx.id, tx.toJson()});
        }
        return items;
      };
      QCoro::Task<void> writing = store_->putPayloadBatchAside(*key, bookId, std::move(makeItems), before);
      co_await std::move(writing);
      alive.check();
      done += static_cast<std::int64_t>(end - start);
      if (onProgress) onProgress(done, total);
    }
  }
}

// ---- flushing --------------------------------------------------------------

void AppState::trackWrite(const Pending& write) {
  writes_.track(write);
}

Pending AppState::flushPendingWrites() {
  ledger_->retryUnwrittenTxs();
  std::vector<Pending> all = writes_.outstanding();
  return Pending::start([all = std::move(all)]() -> QCoro::Task<> { co_await awaitAll(all); });
}

bool AppState::flushBeforeQuit(int milliseconds) {
  const Pending flush = flushPendingWrites();
  if (!flush.isDone()) {
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    Pending::start([flush, waiting]() -> QCoro::Task<> {
      co_await flush.settled();
      if (waiting) waiting->quit();
    });
    loop.exec();
  }
  if (!flush.isDone()) qWarning().noquote() << "voma write: writes still pending at quit";
  return flush.isDone() && !flush.failed();
}

void AppState::setInForeground(bool foreground) {
  inForeground_ = foreground;
  if (!foreground) {
    flushPendingWrites();
    return;
  }
  sync_->wakeIdleSync(std::nullopt);
  views_->refreshTodo(true);
  if (sync_->hasPendingTransfer(currentBookId)) {
    sync_->syncIfEntered(currentBookId);
    return;
  }
  sync_->syncTickNow();
  const Book* current = bookById(currentBookId);
  if (current && current->mode != BookMode::local && !isLocked() && loaded_.contains(currentBookId)) {
    // Only a look for what changed elsewhere: the upkeep waits for a push or a re-run.
    sync_->syncBook(currentBookId, false);
  }
  views_->refreshBadgeAfterSync();
}

// ---- other writers ---------------------------------------------------------

QCoro::Task<> AppState::persistLedger() {
  const LifeWatch alive = lifetime_.watch();
  if (!currentBookId.empty()) {
    co_await persistBook(currentBookId);
    alive.check();
    sync_->enqueue(currentBookId, {"acl"});
    sync_->pushCloudSoon(currentBookId);
  }
  co_await persistCatalog();
}

}  // namespace voma
