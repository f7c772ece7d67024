// The pull phase over the loopback sync server: 10,000 and 100,000 operations
// pulled, opened and handed over page by page (1024 a page), then a few more read
// on from where the book stopped, then the whole book read again from 0 as after
// a replaced key. Prints operations per second, the time per page from one page
// stored to the next, and the longest the UI thread went without running its
// event loop (target: one 16 ms frame), and apart from the phase the time the
// round spends reading the book's sync state before it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_stall.h"
#include "domain/sync/tests/pull_rig.h"

namespace {

using voma::Bytes;
using voma::Json;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 16.0;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Json benchTx(int i, const std::string& account) {
  Json tx = voma::test::txPut("tx-" + std::to_string(i), account);
  tx["tx"]["amount"] = 1000 + i % 977;
  tx["tx"]["note"] = "lunch with the team, receipt " + std::to_string(i);
  tx["tx"]["categoryId"] = "cat-" + std::to_string(i % 40);
  tx["tx"]["at"] = 1700000000000 + static_cast<std::int64_t>(i) * 60000;
  return tx;
}

// Seals the book's operations in one batch and puts them on the server.
void fill(voma::test::PullRig& rig, int from, int count) {
  const std::vector<std::string> accounts{"acc-1", "acc-2", "acc-3", "acc-4"};
  std::vector<Bytes> keys;
  std::vector<Bytes> plains;
  for (int i = from; i < from + count; ++i) {
    const std::string& account = accounts[static_cast<std::size_t>(i) % accounts.size()];
    const std::string text = benchTx(i, account).dump();
    keys.push_back(rig.keys.at(account));
    plains.emplace_back(text.begin(), text.end());
  }
  const std::vector<Bytes> boxes = voma::sealSyncBoxes(keys, plains);
  for (int i = 0; i < count; ++i) {
    const std::string& account = accounts[static_cast<std::size_t>(from + i) % accounts.size()];
    rig.server.putOp(rig.book.id, account, voma::bytesToBase64(boxes[static_cast<std::size_t>(i)]));
  }
}

void pullOnce(voma::test::PullRig& rig, const char* what) {
  std::vector<double> pageMs;
  auto pageStart = Clock::now();
  rig.args.onPageStored = [&]() -> QCoro::Task<void> {
    pageMs.push_back(msSince(pageStart));
    pageStart = Clock::now();
    co_return;
  };
  voma::bench::StallMeter stalls(1, false);
  rig.pulled.clear();
  // The round reads the book's sync state before its phase runs; timed apart.
  const auto reading = Clock::now();
  auto work = rig.work();
  const double readMs = msSince(reading);
  const auto start = Clock::now();
  pageStart = start;
  const voma::test::LoopbackSyncServer::Serving served = rig.server.opsPagesServed();
  stalls.watch();
  const voma::SyncReport report = voma::test::runSync(voma::runPullPhase(*work));
  const double totalMs = msSince(start);
  const double serverMs =
      std::chrono::duration<double, std::milli>(rig.server.opsPagesServed().time - served.time).count();
  const double longestStall = stalls.worstMs();
  const double ops = static_cast<double>(rig.pulled.size());
  const double meanPage = pageMs.empty() ? 0 : totalMs / static_cast<double>(pageMs.size());
  const double worstPage = pageMs.empty() ? 0 : *std::max_element(pageMs.begin(), pageMs.end());
  std::printf("  %-26s %7.0f ops in %8.1f ms: %8.0f ops/s, %3zu pages, %6.1f ms a page (worst %6.1f), "
              "longest UI stall %5.1f ms (target under %.0f); the server's own work on the pages %6.1f ms; "
              "the sync state read before it %6.1f ms%s\n",
              what, ops, totalMs, ops * 1000.0 / std::max(totalMs, 0.001), pageMs.size(), meanPage, worstPage,
              longestStall, kFrameMs, serverMs, readMs, report.status ? (" status " + *report.status).c_str() : "");
}

void bench(int count) {
  std::printf("a book of %d operations:\n", count);
  voma::test::PullRig rig;
  for (const char* account : {"acc-1", "acc-2", "acc-3", "acc-4"}) rig.bucket(account);
  fill(rig, 0, count);
  pullOnce(rig, "first pull, from 0");
  fill(rig, count, 1000);
  pullOnce(rig, "1,000 more, read on");
  rig.grants.moved = true;
  pullOnce(rig, "full re-read from 0");
}

}  // namespace

// Book sizes may be given as arguments; by default 10,000 and 100,000.
int main(int argc, char** argv) {
  voma::test::ensureQtApp();
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  for (const int size : sizes) bench(size);
  return 0;
}
