// The first full sync of a large book from one device to another through the
// loopback server: device A publishes a local book of COUNT entries (50,000
// unless told) to the server, device B joins it and takes it in with its first
// pull. Prints the time, the operations a second and the longest stall of the
// UI thread of each side, and each time against its floor: the same records
// sealed (for A) and opened (for B) in the batches and on the workers the sync
// client uses, one batch after another; and how much of each time the loopback
// server's own handlers took, which run in this process. B's pull also stores
// every record in its vault, which its floor leaves out: the same records
// written into a fresh vault in pages of a pull, one page after another, are
// printed beside it.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench_stall.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_pull_page.h"
#include "domain/sync/sync_push_sender.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/vault/book_store.h"
#include "state/sync/tests/two_devices.h"
#include "state/catalog/book_catalog.h"

namespace {
using namespace voma;

using bench::StallMeter;

// A local book of `count` entries on A, written to its vault in one go.
std::string localBookOnA(tests::TestDevice& a, int count) { return tests::localBookWithEntries(a, "Big", count); }

void report(const char* side, qint64 ms, int ops, double stallMs) {
  std::printf("%s: %lld ms, %.0f operations a second, longest UI stall %.0f ms (target 16 ms)\n", side,
              static_cast<long long>(ms), ms > 0 ? ops * 1000.0 / static_cast<double>(ms) : 0.0, stallMs);
}

struct Floors {
  qint64 sealMs = 0;
  qint64 openMs = 0;
  qint64 storeMs = 0;
};

// The book's entries written into a fresh vault as a pull stores them: a page's
// records sealed with the vault key and inserted in one transaction, page after page.
qint64 storingFloor(AppState& s, const std::string& bookId) {
  QTemporaryDir dir;
  BookStorePaths paths;
  paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
  paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
  std::unique_ptr<BookStore> store =
      tests::resultOf(BookStore::open(std::make_shared<MemorySecretStore>(), paths));
  std::vector<std::vector<PayloadItem>> pages(1);
  for (const Tx& tx : s.transactions) {
    if (tx.bookId != bookId) continue;
    if (pages.back().size() == static_cast<std::size_t>(kSyncPageLimit)) pages.emplace_back();
    pages.back().push_back({tx.id, tx.toJson()});
  }
  const Bytes key(32, 0x42);
  std::int64_t rev = 0;
  QElapsedTimer clock;
  clock.start();
  for (const std::vector<PayloadItem>& page : pages) rev = store->putPayloadBatch(key, "floor", page, rev);
  return clock.elapsed();
}

// The book's entries as the push seals them, sealed in batches of a push
// request and opened in pages of a pull, each batch on a worker in turn.
Floors cryptoFloors(AppState& s, const std::string& bookId) {
  const Bytes key(32, 0x42);
  std::vector<Bytes> texts;
  for (const Tx& tx : s.transactions) {
    if (tx.bookId != bookId) continue;
    const std::string text = syncPlainJson(txSyncPlain(tx));
    texts.emplace_back(text.begin(), text.end());
  }
  auto batchesOf = [](const std::vector<Bytes>& all, std::size_t size) {
    std::vector<std::vector<Bytes>> batches;
    for (std::size_t at = 0; at < all.size(); at += size) {
      const auto end = all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + size));
      batches.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at), end);
    }
    return batches;
  };
  Floors floors;
  std::vector<Bytes> sealed;
  QElapsedTimer clock;
  clock.start();
  for (std::vector<Bytes>& batch : batchesOf(texts, kPushBatchLimit)) {
    const std::vector<Bytes> keys(batch.size(), key);
    std::vector<Bytes> boxes = tests::resultOf(sealSecretBoxes(keys, std::move(batch)));
    sealed.insert(sealed.end(), std::make_move_iterator(boxes.begin()), std::make_move_iterator(boxes.end()));
  }
  floors.sealMs = clock.restart();
  std::size_t opened = 0;
  for (std::vector<Bytes>& page : batchesOf(sealed, static_cast<std::size_t>(kSyncPageLimit))) {
    const std::vector<Bytes> keys(page.size(), key);
    opened += tests::resultOf(openSecretBoxesLoose(keys, std::move(page))).size();
  }
  floors.openMs = clock.elapsed();
  floors.storeMs = storingFloor(s, bookId);
  if (opened != texts.size()) std::printf("the floor opened %zu of %zu boxes\n", opened, texts.size());
  return floors;
}

double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct CpuTimes {
  double processMs = 0;
  double uiMs = 0;
  CpuTimes operator-(const CpuTimes& before) const { return {processMs - before.processMs, uiMs - before.uiMs}; }
};

// Called on the UI thread.
CpuTimes cpuNow() { return {cpuMs(CLOCK_PROCESS_CPUTIME_ID), cpuMs(CLOCK_THREAD_CPUTIME_ID)}; }

// Less at the mercy of a loaded machine than the time: the work done meanwhile.
void printCpu(const CpuTimes& spent) {
  std::printf("  CPU time meanwhile: %.0f ms in the process (server included), %.0f ms on the UI thread\n",
              spent.processMs, spent.uiMs);
}

void against(const char* what, qint64 ms, qint64 floorMs) {
  std::printf("  %s floor %lld ms: %.1f times the floor (target within 5)\n", what, static_cast<long long>(floorMs),
              floorMs > 0 ? static_cast<double>(ms) / static_cast<double>(floorMs) : 0.0);
}

// The loopback server runs in this process: the time its handlers took is time
// the client waited that no client of a real server would spend on its own cores.
void serverShare(const test::LoopbackSyncServer& server, std::chrono::milliseconds before, qint64 ms) {
  const auto spent = (server.handlingTime() - before).count();
  std::printf("  the server's handlers %lld ms of it (%.0f%%)\n", static_cast<long long>(spent),
              ms > 0 ? 100.0 * static_cast<double>(spent) / static_cast<double>(ms) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  tests::ensureTestApp();
  tests::TwoDevices two;
  const std::string bookId = localBookOnA(two.a, count);
  const Floors floors = cryptoFloors(two.a.state(), bookId);
  std::printf("%d entries\n", count);

  QElapsedTimer clock;
  {
    // Making the book a cloud book starts the round that publishes it.
    StallMeter stalls;
    const auto served = two.server.handlingTime();
    const CpuTimes cpu = cpuNow();
    bench::markPhase("publishing");
    clock.start();
    two.turnCloudOnA(bookId);
    two.a.settle(bookId);
    const qint64 ms = clock.elapsed();
    const CpuTimes cpuSpent = cpuNow() - cpu;
    int ops = 0;
    for (const int batch : two.server.opsBatches(bookId)) ops += batch;
    report("A publishes the book", ms, ops, stalls.worstMs());
    against("sealing", ms, floors.sealMs);
    serverShare(two.server, served, ms);
    printCpu(cpuSpent);
  }
  {
    StallMeter stalls;
    const auto served = two.server.handlingTime();
    const CpuTimes cpu = cpuNow();
    clock.restart();
    bench::markPhase("A's next round");
    const SyncReport again = two.a.round(bookId);
    const qint64 ms = clock.elapsed();
    const CpuTimes cpuSpent = cpuNow() - cpu;
    if (again.status) std::printf("A's round failed: %s\n", again.status->c_str());
    report("A's next round", ms, 0, stalls.worstMs());
    serverShare(two.server, served, ms);
    printCpu(cpuSpent);
  }
  two.joinBOwnerDevice(bookId);
  {
    StallMeter stalls;
    const auto served = two.server.handlingTime();
    const CpuTimes cpu = cpuNow();
    clock.restart();
    bench::markPhase("B's first pull");
    const SyncReport pulled = two.b.round(bookId);
    const qint64 ms = clock.elapsed();
    const CpuTimes cpuSpent = cpuNow() - cpu;
    if (pulled.status) std::printf("B's round failed: %s\n", pulled.status->c_str());
    int entries = 0;
    for (const Tx& tx : two.b.state().transactions) entries += tx.bookId == bookId ? 1 : 0;
    std::printf("B holds %d of %d entries\n", entries, count);
    report("B's first pull", ms, static_cast<int>(two.server.storedOps(bookId).size()), stalls.worstMs());
    against("opening", ms, floors.openMs);
    std::printf("  storing floor %lld ms: the same records written into a vault, page after page\n",
                static_cast<long long>(floors.storeMs));
    serverShare(two.server, served, ms);
    printCpu(cpuSpent);
    bench::markPhase("end");
  }
  return 0;
}
