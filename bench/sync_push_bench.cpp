// A book's push against the loopback sync server: 10,000 and 50,000 queued
// transactions, half of them transfers (two operations each), in ten accounts.
// Prints the preparation time, operations accepted per second and the longest
// time the UI thread went without running its event loop (target: about 7 ms
// plus one item's work).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>

#include "bench_stall.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/blank_book_keys.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_round.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "domain/tests/run_task.h"

namespace {

voma::SyncBookArgs bookOf(const voma::test::LoopbackSyncServer& server, int count) {
  voma::SyncBookArgs args;
  args.phase = voma::CloudSyncPhase::push;
  args.isOwner = true;
  args.book.id = "bench" + std::to_string(count);
  args.book.serverUrl = server.address();
  args.book.tlsPin = server.pin();
  args.book.serverKey = "create-token";
  for (int i = 0; i < 10; ++i) {
    voma::Account account;
    account.id = "acc" + std::to_string(i);
    args.accounts.push_back(account);
  }
  std::vector<voma::Tx> txs;
  for (int i = 0; i < count; ++i) {
    voma::Tx tx;
    tx.id = "tx" + std::to_string(i);
    tx.accountId = "acc" + std::to_string(i % 10);
    if (i % 2 == 1) {
      tx.type = voma::TxType::transfer;
      tx.toAccountId = "acc" + std::to_string((i + 3) % 10);
    }
    tx.amountCents = 100 + i;
    tx.note = "groceries at the corner shop";
    txs.push_back(tx);
    args.queueKeys.push_back("tx:" + tx.id);
  }
  args.txs = std::make_shared<const std::vector<voma::Tx>>(std::move(txs));
  return args;
}

void push(int count) {
  voma::test::LoopbackSyncServer server;
  auto store = std::make_shared<voma::MemorySecretStore>();
  voma::BlankBookKeys keys;
  voma::SyncBookArgs args = bookOf(server, count);
  QElapsedTimer clock;
  qint64 prepareStart = 0;
  qint64 prepareEnd = 0;
  qint64 pushStart = 0;
  qint64 pushEnd = 0;
  args.onPrepareProgress = [&](std::int64_t done, std::int64_t total) {
    if (done == 0) prepareStart = clock.elapsed();
    if (done == total) prepareEnd = clock.elapsed();
  };
  args.onPushProgress = [&](std::int64_t done, std::int64_t) {
    if (done == 0) pushStart = clock.elapsed();
    pushEnd = clock.elapsed();
  };
  // A 1 ms tick on the UI thread: the widest gap between ticks is the longest stall.
  voma::bench::StallMeter stalls(1, false);
  double longest = 0;
  voma::SyncReport report;
  {
    voma::CloudSyncClient client(store, voma::SyncAppLock{});
    clock.start();
    stalls.watch();
    report = voma::test::runTask(voma::runSyncRound(client, keys, args));
    longest = stalls.worstMs();  // the round's own end counts too
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const double pushSeconds = static_cast<double>(pushEnd - pushStart) / 1000.0;
  std::printf("%6d transactions: status %s, %lld operations accepted, %zu keys done\n", count,
              report.status.value_or("ok").c_str(), static_cast<long long>(report.pushedCount), report.done.size());
  std::printf("        preparation %lld ms; push %.2f s, %.0f operations/s; longest UI-thread stall %.0f ms "
              "(target about 7 ms plus one item)\n",
              static_cast<long long>(prepareEnd - prepareStart), pushSeconds,
              static_cast<double>(report.pushedCount) / std::max(pushSeconds, 0.001), longest);
  // The loopback server runs in this process, and the client waits for its handlers.
  std::printf("        the server's handlers %lld ms of the round\n",
              static_cast<long long>(server.handlingTime().count()));
}

}  // namespace

int main() {
  voma::test::ensureQtApp();
  push(10000);
  push(50000);
  return 0;
}
