// Times the canonical text and digest of sync records, as the push and the
// seeding of the outbox compute them for every record of a book: 50,000
// transactions one by one, and single records whose change records must be
// trimmed to fit one operation (5,000 and 50,000 of them, to show how the trim
// grows: ten times the records should cost about ten times, not a hundred).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

namespace {

using namespace voma;
using Steady = std::chrono::steady_clock;

constexpr double kTxTargetMicros = 50.0;
constexpr double kTrimTargetMillis = 50.0;  // 5,000 change records
// Ten times the change records: about 12 times the work when the trim is
// O(n log n); a quadratic trim would take about 100 times.
constexpr double kGrowthTarget = 20.0;

double millisSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

std::vector<Tx> makeTxs(std::size_t count) {
  std::vector<Tx> txs;
  txs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Tx tx;
    tx.id = "t-" + std::to_string(i);
    tx.bookId = "b-1";
    tx.type = i % 5 == 0 ? TxType::transfer : TxType::expense;
    tx.amountCents = static_cast<std::int64_t>(i * 37 % 100000);
    tx.baseCents = tx.amountCents;
    tx.baseRate = 7.1 + static_cast<double>(i % 100) / 1000.0;
    tx.accountId = "a-1";
    if (tx.type == TxType::transfer) tx.toAccountId = "a-2";
    tx.memberId = "m-1";
    tx.happenedAt = TimePoint(std::chrono::milliseconds(1700000000000 + static_cast<std::int64_t>(i) * 60000));
    tx.note = "午餐 lunch with Bob #" + std::to_string(i);
    tx.files = {TxFile{"f-" + std::to_string(i), "receipt.jpg", 120000, "image/jpeg"}};
    tx.at = 1700000000000 + static_cast<std::int64_t>(i);
    txs.push_back(std::move(tx));
  }
  return txs;
}

std::vector<OpRecord> makeRecords(std::size_t count) {
  std::vector<OpRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    OpRecord r;
    r.id = "op-" + std::to_string(i);
    r.at = TimePoint(std::chrono::milliseconds(1700000000000 + static_cast<std::int64_t>((i * 7919) % count) * 1000));
    r.actorId = "m-1";
    r.scope = "account";
    r.action = "edit";
    r.text = "name: Cash → Wallet " + std::to_string(i);
    r.subjectId = "a-1";
    records.push_back(std::move(r));
  }
  return records;
}

double timeTrim(std::size_t changeCount) {
  Account account;
  account.id = "a-1";
  account.name = "Wallet";
  const Json record = accountSyncPlain(account, makeRecords(changeCount));
  const auto start = Steady::now();
  const std::string text = syncPlainJson(record);
  const std::string digest = syncPlainDigest(text);
  const double millis = millisSince(start);
  std::printf("one account record with %zu change records: %.1f ms, %zu bytes kept, digest %.8s…\n", changeCount, millis,
              text.size(), digest.c_str());
  return millis;
}

}  // namespace

int main() {
  const std::vector<Tx> txs = makeTxs(50'000);
  std::size_t bytes = 0;
  const auto start = Steady::now();
  for (const Tx& tx : txs) {
    const std::string text = syncPlainJson(txSyncPlain(tx));
    bytes += syncPlainDigest(text).size() + text.size();
  }
  const double millis = millisSince(start);
  std::printf("%zu transactions: %.0f ms, %.1f µs per record (target under %.0f µs), %zu bytes written\n", txs.size(),
              millis, millis * 1000.0 / static_cast<double>(txs.size()), kTxTargetMicros, bytes);
  const double small = timeTrim(5'000);
  const double large = timeTrim(50'000);
  std::printf("trim of 5,000 change records: %.1f ms (target under %.0f ms); ten times the records: %.1f times the "
              "time (target under %.0f)\n",
              small, kTrimTargetMillis, large / small, kGrowthTarget);
  return 0;
}
