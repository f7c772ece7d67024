// The first full sync of a large book from one device to another through the
// loopback server: device A puts a local book of COUNT entries (50,000 unless
// told) on the server in one round, device B joins it and takes it in with its
// first pull. Prints the time, the operations a second and the longest stall of
// the UI thread during each side's round.
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "state/sync/tests/two_devices.h"

namespace {
using namespace voma;

// The largest gap between the ticks of a 5 ms timer while it watches.
class StallMeter {
 public:
  StallMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { worst_ = std::max(worst_, clock_.restart()); });
    clock_.start();
    timer_.start(5);
  }
  qint64 worstMs() {
    worst_ = std::max(worst_, clock_.elapsed());
    return worst_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 worst_ = 0;
};

// A local book of `count` entries on A, written to its vault in one go.
std::string localBookOnA(tests::TestDevice& a, int count) {
  AppState& s = a.state();
  NewBookOptions options;
  options.name = "Big";
  options.baseCurrency = "CNY";
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  options.accounts = {cash};
  tests::runToEnd(s.addBook(options));
  const std::string bookId = s.currentBookId;
  const std::string accountId = s.accountsOf(bookId).front().id;
  std::vector<Tx> txs;
  for (int i = 0; i < count; ++i) {
    Tx tx;
    tx.id = "tx-bench-" + std::to_string(i) + "-" + s.device.deviceId;
    tx.bookId = bookId;
    tx.accountId = accountId;
    tx.amountCents = 100 + i;
    tx.note = "entry " + std::to_string(i);
    tx.happenedAt = Clock::fromMillis(1'700'000'000'000 + i * 60'000LL);
    tx.at = 1'700'000'000'000 + i;
    txs.push_back(tx);
  }
  s.transactions.insert(s.transactions.end(), txs.begin(), txs.end());
  tests::runToEnd(s.persistPulledTxs(std::move(txs)));
  a.flush();
  return bookId;
}

void report(const char* side, qint64 ms, int ops, qint64 stallMs) {
  std::printf("%s: %lld ms, %.0f operations a second, longest UI stall %lld ms (target 16 ms)\n", side,
              static_cast<long long>(ms), ms > 0 ? ops * 1000.0 / static_cast<double>(ms) : 0.0,
              static_cast<long long>(stallMs));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
  tests::ensureTestApp();
  tests::TwoDevices two;
  const std::string bookId = localBookOnA(two.a, count);
  BookUpdate update;
  update.mode = BookMode::private_;
  update.serverUrl = two.server.address();
  update.tlsPin = two.server.pin();
  update.serverKey = "create-token";
  two.a.state().updateBook(bookId, update);
  two.a.settle(bookId);

  QElapsedTimer clock;
  {
    StallMeter stalls;
    clock.start();
    const SyncReport pushed = two.a.round(bookId);
    const qint64 ms = clock.elapsed();
    if (pushed.status) std::printf("A's round failed: %s\n", pushed.status->c_str());
    int ops = 0;
    for (const int batch : two.server.opsBatches(bookId)) ops += batch;
    std::printf("%d entries\n", count);
    report("A puts the book on the server", ms, ops, stalls.worstMs());
  }
  two.joinBOwnerDevice(bookId);
  {
    StallMeter stalls;
    clock.restart();
    const SyncReport pulled = two.b.round(bookId);
    const qint64 ms = clock.elapsed();
    if (pulled.status) std::printf("B's round failed: %s\n", pulled.status->c_str());
    int entries = 0;
    for (const Tx& tx : two.b.state().transactions) entries += tx.bookId == bookId ? 1 : 0;
    std::printf("B holds %d of %d entries\n", entries, count);
    report("B's first pull", ms, static_cast<int>(two.server.storedOps(bookId).size()), stalls.worstMs());
  }
  return 0;
}
