// Throughput of the sync client's parts:
// - sealing and opening boxes of 1 KB and 60 KB records in batches, as one worker
//   does them for a page or slice of operations;
// - signed requests per second against the loopback sync server over one
//   kept-alive connection, as during one sync run.
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>

#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "domain/tests/run_task.h"

namespace {
using voma::Bytes;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each direction adds up its own time over the rounds, so neither rate includes the other's work
// or the check. The batch must hold at least one record, because the check reads the last one.
void boxes(std::size_t recordSize, std::size_t batch, int rounds) {
  const std::vector<Bytes> keys(batch, Bytes(32, 0x11));
  const std::vector<Bytes> items(batch, Bytes(recordSize, 0x5a));
  double sealSeconds = 0;
  double openSeconds = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    const std::vector<Bytes> sealed = voma::sealSyncBoxes(keys, items);
    sealSeconds += secondsSince(start);
    start = Clock::now();
    const std::vector<Bytes> opened = voma::openSyncBoxes(keys, sealed);
    openSeconds += secondsSince(start);
    // Runs after both times are taken and compares only the last record of the batch.
    if (opened.back() != items.back()) std::printf("boxes did not open to their records\n");
  }
  // For 1,024 records of 1,024 bytes over 20 rounds this gives 20,480 records and 20 MiB each way.
  const double records = static_cast<double>(batch) * rounds;
  const double megabytes = records * static_cast<double>(recordSize) / (1024.0 * 1024.0);
  std::printf("%6zu-byte records, batches of %zu: seal %9.0f records/s (%6.0f MiB/s), open %9.0f records/s (%6.0f MiB/s)\n",
              recordSize, batch, records / sealSeconds, megabytes / sealSeconds, records / openSeconds,
              megabytes / openSeconds);
}

void requests(int count) {
  voma::test::LoopbackSyncServer server;
  auto store = std::make_shared<voma::MemorySecretStore>();
  // Declared outside the block because it is printed after the client is gone.
  double seconds = 0;
  {
    voma::CloudSyncClient client(store, voma::SyncAppLock{});
    const voma::SyncDevice device = voma::test::runTask(client.secrets().device());
    // The server gets the public keys of the same device that is passed to each send below.
    server.addBook("bench", voma::test::ServerDevice{device.id, "human", device.signPub, device.encPub, "admin"});
    client.setShareClient(true);
    // The coroutine reads its captures through this closure, so the closure must outlive every
    // task made from it. Requests are awaited one at a time, so the rate measures full round
    // trips.
    auto run = [&]() -> QCoro::Task<int> {
      int ok = 0;
      for (int i = 0; i < count; ++i) {
        const voma::SyncReply reply =
            co_await client.send(server.address(), device, "GET", "/v1/books/bench/devices", server.pin());
        ok += reply.status == 200 ? 1 : 0;
      }
      co_return ok;
    };
    voma::test::runTask(run());  // warm-up: the connection and its handshake
    const auto start = Clock::now();
    const int ok = voma::test::runTask(run());
    seconds = secondsSince(start);
    if (ok != count) std::printf("only %d of %d requests succeeded\n", ok, count);
    client.setShareClient(false);
  }
  // Runs the deletions still posted once the client is destroyed, while the server is still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The rate counts failed requests too, and the connection count includes the warm-up.
  std::printf("signed GETs over one kept-alive connection: %.0f requests/s (%d requests, %d connection(s) in all)\n",
              count / seconds, count, server.connections());
}

}  // namespace

int main() {
  voma::test::ensureQtApp();
  boxes(1024, 1024, 20);
  // A batch here is 15 MiB, against 1 MiB above.
  boxes(60 * 1024, 256, 5);
  requests(500);
  return 0;
}
