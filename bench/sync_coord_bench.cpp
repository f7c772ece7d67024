// The sync coordination's heavy paths. (1) Applying pulled transactions through
// the pull batch, in pages of 1,024 as the sync client hands them, for 10,000 and
// 50,000 transactions: the time per page, the notifications sent (target: exactly
// one per pull) and the longest the UI thread was blocked while pages are written
// (the largest gap between the ticks of a 5 ms timer). (2) The catalog digests for 100 members, 50 groups,
// 300 categories, 200 accounts, 200 merchants and 2,000 change records, computed on
// every local catalog edit. (3) Storing an outbox of 50,000 keys whole and after
// 1,024 of them are taken off, and how many writes a burst of 5,000 changes costs
// (target: one).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <memory>

#include "bench_state.h"
#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/records/account.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/merchant.h"
#include "domain/records/person.h"
#include "domain/sync/catalog_sync.h"
#include "state/sync/catalog_stamps.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/outbox_journal_file.h"
#include "state/tests/run_to_end.h"
#include "state/catalog/book_opening.h"

namespace {
using namespace voma;

constexpr int kPage = 1024;

using bench::StallMeter;

// CPU time the calling thread has used; on a loaded machine a stall can be longer
// than the work the UI thread does, which this tells apart.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Tx pulledTx(int i) {
  Tx tx;
  tx.id = "tx-pulled-" + std::to_string(i);
  tx.bookId = "book-bench";
  tx.accountId = "a-1";
  tx.amountCents = 100 + i;
  tx.note = "pulled entry " + std::to_string(i);
  tx.happenedAt = Clock::fromMillis(1'700'000'000'000 + i * 60'000LL);
  tx.at = 1'700'000'000'000 + i;
  return tx;
}

// Counts the stored outbox writes.
class CountingCoordination : public CloudCoordination {
 public:
  QCoro::Task<> writeOutbox(QSettings& preferences) override {
    ++writes;
    co_await CloudCoordination::writeOutbox(preferences);
  }
  int writes = 0;
};

// A state whose current book "book-bench" lives on a sync server.
std::unique_ptr<AppState> loadCloudState(const QTemporaryDir& dir, std::shared_ptr<CloudCoordination> coordination) {
  return bench::loadBenchState(dir, true, std::move(coordination), "private");
}

// A state whose book is open, as the shell opens it after the first frame: the
// opening's own notifications are over before the pull starts.
std::unique_ptr<AppState> openCloudState(const QTemporaryDir& dir, std::shared_ptr<CloudCoordination> coordination) {
  std::unique_ptr<AppState> state = loadCloudState(dir, std::move(coordination));
  state->opening().finishOpeningBook();
  while (state->opening().openingBookId()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  tests::runToEnd(state->flushPendingWrites());
  QCoreApplication::processEvents();
  return state;
}

// The appliers' share (a page's records put into the batch in one go) is timed
// apart from the writing, which is what must leave the UI thread free.
void benchPull(int count) {
  QTemporaryDir dir;
  auto coordination = std::make_shared<CloudCoordination>();
  std::unique_ptr<AppState> state = openCloudState(dir, coordination);
  int notifications = 0;
  QObject::connect(state.get(), &AppState::changed, [&] { ++notifications; });
  PullBatchWriter& batch = *coordination->pullBatch();

  StallMeter writeStalls(5, false);
  QElapsedTimer total;
  total.start();
  qint64 worstPage = 0;
  qint64 worstApply = 0;
  double worstUiCpu = 0;
  batch.begin();
  for (int start = 0; start < count; start += kPage) {
    QElapsedTimer page;
    page.start();
    for (int i = start; i < std::min(count, start + kPage); ++i) batch.putTx(pulledTx(i));
    worstApply = std::max(worstApply, page.elapsed());
    writeStalls.watch();
    const double cpuBefore = threadCpuMs();
    tests::runToEnd(batch.flush(true));
    worstUiCpu = std::max(worstUiCpu, threadCpuMs() - cpuBefore);
    writeStalls.pause();
    worstPage = std::max(worstPage, page.elapsed());
    QCoreApplication::processEvents();  // the sync client waits for the next page here
  }
  tests::runToEnd(batch.flush());
  state->notifyListeners();  // the pull's one notification
  QCoreApplication::processEvents();
  const int pages = (count + kPage - 1) / kPage;
  std::printf("pull %6d transactions: %5lld ms in all, %5.1f ms per page of %d (worst %lld ms), %d notification(s) "
              "(target 1), longest UI stall while pages are written %.0f ms (target 16 ms), UI-thread work per page "
              "of %d slices at most %.1f ms; putting a page's records into the batch at once takes up to %lld ms\n",
              count, static_cast<long long>(total.elapsed()), static_cast<double>(total.elapsed()) / pages, kPage,
              static_cast<long long>(worstPage), notifications, writeStalls.worstMs(),
              (kPage + 127) / 128, worstUiCpu, static_cast<long long>(worstApply));
}

template <class Row>
std::vector<Row> namedRows(int count, const std::string& prefix) {
  std::vector<Row> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(i)].id = prefix + std::to_string(i);
    rows[static_cast<std::size_t>(i)].name = "Row " + prefix + std::to_string(i);
  }
  return rows;
}

void benchCatalogDigest() {
  const std::string bookId = "book-bench";
  Book book;
  book.id = bookId;
  book.name = "Bench";
  const auto members = namedRows<Person>(100, "m-");
  const auto groups = namedRows<PermissionGroup>(50, "g-");
  const auto categories = namedRows<Category>(300, "c-");
  const auto accounts = namedRows<Account>(200, "a-");
  const auto merchants = namedRows<Merchant>(200, "b-");
  std::vector<OpRecord> records(2000);
  for (int i = 0; i < 2000; ++i) {
    records[i].id = "op-" + std::to_string(i);
    records[i].scope = i % 2 ? "member" : "account";
    records[i].action = "edit";
    records[i].actorId = "m-1";
    records[i].text = "name: Old " + std::to_string(i) + " -> New " + std::to_string(i);
  }
  const std::vector<DocPipeline> pipelines;
  const BookFeatures features;
  const BookFx fx;
  const CatalogTables tables{categories, accounts, members, groups, merchants, pipelines, features, fx, records};
  constexpr int kRounds = 5;
  qint64 best = -1;
  std::size_t entries = 0;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    const Json plain = catalogSyncPlain(CatalogBookFace{&book, 1, 1}, tables);
    entries = catalogDigests(plain).size();
    const qint64 spent = timer.elapsed();
    best = best < 0 ? spent : std::min(best, spent);
  }
  std::printf("catalog digests of %zu entries (100 members, 50 groups, 300 categories, 200 accounts, 200 merchants, "
              "2,000 change records): best %lld ms of %d (target within a 16 ms frame)\n",
              entries, static_cast<long long>(best), kRounds);
}

// What storing the outbox costs on the UI thread (taking the changes) and on
// the worker (making and storing the journal's lines).
void benchOutboxWrite() {
  QTemporaryDir dir;
  const QString journal = dir.filePath("prefs.sync_outbox");
  OutboxRules rules;
  rules.isCloudBook = [](const std::string&) { return true; };
  rules.pushesCatalog = [](const std::string&) { return true; };
  SyncOutbox outbox(rules);
  constexpr int kKeys = 50'000;
  for (int i = 0; i < kKeys; ++i) outbox.enqueue("book-bench", {"tx:tx-" + std::to_string(i)});
  for (int i = 0; i < 5000; ++i) outbox.wantUpload("book-bench", "a-1", {"file-" + std::to_string(i)});
  auto store = [&](const char* what) {
    QElapsedTimer timer;
    timer.start();
    const SyncOutbox::JournalWrite write = outbox.takeJournal();
    const qint64 taking = timer.restart();
    storeOutboxJournal(journal, write.lines(), write.whole);
    std::printf("outbox of 50,000 keys and 5,000 uploads, %s: %lld ms on the UI thread, %lld ms on the worker\n",
                what, static_cast<long long>(taking), static_cast<long long>(timer.elapsed()));
  };
  store("stored whole");
  std::vector<std::string> accepted;
  for (int i = 0; i < 1024; ++i) accepted.push_back("tx:tx-" + std::to_string(i * 7));
  QElapsedTimer dequeue;
  dequeue.start();
  outbox.dequeue("book-bench", accepted);
  std::printf("1,024 accepted keys taken off: %lld ms\n", static_cast<long long>(dequeue.elapsed()));
  store("after 1,024 keys were taken off");

  QTemporaryDir stateDir;
  auto counting = std::make_shared<CountingCoordination>();
  std::unique_ptr<AppState> state = openCloudState(stateDir, counting);
  const int before = counting->writes;
  QElapsedTimer burst;
  burst.start();
  for (int i = 0; i < 5000; ++i) counting->enqueue("book-bench", {"tx:tx-" + std::to_string(i)});
  tests::runToEnd(state->flushPendingWrites());
  std::printf("a burst of 5,000 enqueues through the state: %d outbox write(s) (target 1), %lld ms in all\n",
              counting->writes - before, static_cast<long long>(burst.elapsed()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc > 1) {  // one pull of that many transactions
    benchPull(std::atoi(argv[1]));
    return 0;
  }
  benchCatalogDigest();
  benchOutboxWrite();
  benchPull(10'000);
  benchPull(50'000);
  return 0;
}
