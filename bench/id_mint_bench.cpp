// Minting ids with a large ledger in memory: each id lifts the counter over the
// rows added since the last mint, so the cost per id stays flat as the ledger grows.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_state.h"
#include "state/app_state.h"

namespace {
using Clock = std::chrono::steady_clock;

voma::Tx tx(const std::string& id) {
  return voma::Tx::fromJson(voma::Json{{"id", id}, {"bookId", "book-bench"}, {"happenedAt", 0}});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir, false);

  for (int loaded : {1000, 10000, 50000}) {
    state->transactions.clear();
    state->markIdsStale();
    for (int i = 0; i < loaded; ++i) state->transactions.push_back(tx("tx-" + std::to_string(i)));
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) state->transactions.push_back(tx(state->nextId("tx")));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // One id more, through the event loop: the counter's write to the catalog follows it.
    const double block =
        voma::bench::longestBlockOf(*state, [&] { state->transactions.push_back(tx(state->nextId("tx"))); });
    std::printf("%6d transactions loaded: 1000 ids in %.1f ms (%.1f us per id); one id and its catalog write block "
                "the UI thread at most %.1f ms\n",
                loaded, ms, ms, block);
  }
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
