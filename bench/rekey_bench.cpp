// Times moving a book of 50,000 entries to a fresh id (every row written again
// under the new id, the old rows deleted), the peak memory it takes on top of
// the open book, and a move rolled back after its local commit.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_book.h"
#include "state/app_state.h"
#include "state/transfer/book_rekey.h"

namespace {

using Steady = std::chrono::steady_clock;
double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// The process's peak resident size in KiB since the last reset.
long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir, false);
  const std::string bookId = voma::bench::addFilledBook(*state);
  const auto written = Steady::now();
  QCoro::waitFor(state->persistTxRows(bookId));
  QCoro::waitFor(state->flushPendingWrites());
  const double floorSeconds = secondsSince(written);
  std::printf("re-keying a book of %d entries\n", voma::bench::kEntries);

  resetPeak();
  const long before = residentKiB();
  voma::bench::StallMeter stalls;
  auto start = Steady::now();
  const std::optional<std::string> moved = QCoro::waitFor(state->rekeys().rekeyLoadedBook(bookId));
  const double rekeySeconds = secondsSince(start);
  const long peak = peakKiB();
  if (!moved) {
    std::printf("the re-key failed\n");
    return 1;
  }
  // No target is set for these; the progress of the rewrite is what the user sees.
  std::printf("re-key: %.2f s (writing the same entries once: %.2f s), peak memory %.1f MB above the open book's %.1f MB, "
              "UI thread blocked at most %.0f ms\n",
              rekeySeconds, floorSeconds, static_cast<double>(peak - before) / 1024.0, static_cast<double>(before) / 1024.0,
              stalls.worstMs());

  voma::RekeyOptions refused;
  Steady::time_point refusedAt;
  refused.afterLocalCommit = [&refusedAt](std::string) -> QCoro::Task<bool> {
    refusedAt = Steady::now();
    co_return false;
  };
  stalls.watch(true);
  start = Steady::now();
  const std::optional<std::string> rolled = QCoro::waitFor(state->rekeys().rekeyLoadedBook(*moved, refused));
  const double total = secondsSince(start);
  const double rollback = secondsSince(refusedAt);
  std::printf("refused after the local commit: %.2f s in all, of which the rollback %.2f s (%s), UI thread blocked at "
              "most %.0f ms\n",
              total, rollback, rolled ? "not rolled back!" : "book back under its id", stalls.worstMs());
  return rolled ? 1 : 0;
}
