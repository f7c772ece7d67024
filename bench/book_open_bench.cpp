// Opening a book of 1,000, 10,000, 50,000 and 200,000 transactions from the vault,
// as the shell does after its first frame: the time until the book's contents are
// in memory, the longest time the UI thread was blocked meanwhile (the largest gap
// between the ticks of a 5 ms timer), the CPU time the process spent meanwhile (a
// steadier figure than the time on a shared machine), and the heap the open book
// holds per entry. Beside it, floors measured in the same run on one thread: one
// SELECT of the rows, opening every envelope with one AES-GCM context, and parsing
// every plain text straight into a transaction, whose records are dropped at once;
// and the same work split by place across as many threads as the opening reads
// rows on, each with a connection, a cipher context and a reader of its own: the
// ratio is the opening time over that floor. A last floor is the time to bring as
// much fresh memory into the process as the open book holds, across the cores.
// Each book is opened twice, by two states one after the other: first from its rows
// alone, then from the ledger snapshot written in the background after the first.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench_stall.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/crypto/row_opener.h"
#include "domain/records/tx_text_reader.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "domain/vault/row_reading.h"
#include "state/app_state.h"
#include "state/tests/run_to_end.h"
#include "state/catalog/book_opening.h"

namespace {
using namespace voma;

constexpr const char* kBookId = "book-bench-p-me";
const Bytes kBookKey(32, 0x42);

// Notes of varied length and script, some entries with attachments, every entry
// with its change records, and now and then a transfer.
Tx sampleTx(int i, std::mt19937& random) {
  static const char* const kWords[] = {"lunch", "午饭", "taxi", "groceries", "обед", "rent", "coffee", "电费"};
  Tx tx;
  tx.id = "t-" + std::to_string(i) + "-d0123456789abcdef";
  tx.bookId = kBookId;
  tx.type = i % 9 == 0 ? TxType::transfer : i % 5 == 0 ? TxType::income : TxType::expense;
  tx.amountCents = 100 + static_cast<std::int64_t>(random() % 500000);
  tx.accountId = "acc-" + std::to_string(random() % 6);
  if (tx.type == TxType::transfer) tx.toAccountId = "acc-" + std::to_string(random() % 6);
  tx.categoryId = "cat-" + std::to_string(random() % 40);
  tx.memberId = "p-me";
  tx.happenedAt = Clock::fromMillis(1700000000000 + i * 60000LL);
  for (int words = static_cast<int>(random() % 12); words > 0; --words) {
    if (!tx.note.empty()) tx.note += ' ';
    tx.note += kWords[random() % std::size(kWords)];
  }
  for (int f = random() % 4 == 0 ? 1 + static_cast<int>(random() % 2) : 0; f > 0; --f) {
    tx.files.push_back({"file-" + std::to_string(i) + "-" + std::to_string(f), "receipt.jpg",
                        static_cast<std::int64_t>(20000 + random() % 900000), "image/jpeg"});
  }
  for (int r = 0; r < 1 + static_cast<int>(random() % 2); ++r) {
    OpRecord record;
    record.id = "rec-" + std::to_string(i) + "-" + std::to_string(r);
    record.at = tx.happenedAt;
    record.actorId = "p-me";
    record.deviceId = "dev-1";
    record.scope = "tx";
    record.action = r == 0 ? "add" : "edit";
    record.txType = std::string(txTypeName(tx.type));
    if (r > 0) {
      record.fromCents = tx.amountCents - 100;
      record.toCents = tx.amountCents;
    }
    tx.records.push_back(record);
  }
  tx.at = 1700000000000 + i;
  return tx;
}

void fillVault(const BookStorePaths& paths, const std::shared_ptr<MemorySecretStore>& secrets, int count) {
  std::unique_ptr<BookStore> vault;
  tests::runToEnd([&]() -> QCoro::Task<> { vault = co_await BookStore::open(secrets, paths); }());
  tests::runToEnd(vault->saveDeviceWrap(kBookId, kBookKey));
  BookConfigPayload config;
  config.book.id = kBookId;
  config.book.name = "Bench";
  vault->writeConfigPayload(kBookKey, kBookId, config.toJson(), 1);
  // A book opened before: its older cover row is already marked gone, so the
  // opening timed here writes nothing, as every opening after the first.
  vault->putPayload(kBookKey, kBookId, "meta", "cover", Json::object(), 0, true);
  std::mt19937 random(42);
  std::int64_t rev = 1;
  for (int start = 0; start < count; start += 5000) {
    std::vector<PayloadItem> items;
    for (int i = start; i < std::min(count, start + 5000); ++i) {
      Tx tx = sampleTx(i, random);
      items.push_back({tx.id, tx.toJson()});
    }
    rev = vault->putPayloadBatch(kBookKey, kBookId, items, rev);
  }
}

struct Floors {
  double selectMs = 0;
  double openMs = 0;
  double parseMs = 0;
  double sum() const { return selectMs + openMs + parseMs; }
  // Selecting, opening and parsing split across the threads the opening reads rows on.
  double threadedMs = 0;
  int threads = 1;
};

constexpr double kFrameMillis = 16.0;

struct Stored {
  std::int64_t v;
  std::string nonce, mac, cipher;
};

// The three floors, one after the other on this thread.
Floors measureFloors(const std::string& vaultFile) {
  Floors floors;
  std::vector<Stored> rows;
  QElapsedTimer clock;
  clock.start();
  sqlite3* db = nullptr;
  sqlite3_open_v2(vaultFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT v, nonce, mac, cipher FROM blobs WHERE book_id = ? AND kind = 'tx' AND deleted = 0",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kBookId, -1, SQLITE_STATIC);
  const auto text = [&](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  };
  while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back({sqlite3_column_int64(stmt, 0), text(1), text(2), text(3)});
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  floors.selectMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  std::vector<std::string> plains;
  plains.reserve(rows.size());
  clock.restart();
  RowOpener opener(kBookKey, kBookId, "tx");
  for (const Stored& row : rows) {
    const auto plain = opener.open(row.v, row.nonce, row.mac, row.cipher);
    if (plain) plains.emplace_back(*plain);
  }
  floors.openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  for (std::string& plain : plains) plain.append(kJsonTextPadding, ' ');
  clock.restart();
  TxTextReader reader;
  std::size_t read = 0;
  for (const std::string& plain : plains) {
    read += reader.read(std::string_view(plain.data(), plain.size() - kJsonTextPadding)) ? 1 : 0;
  }
  floors.parseMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (read != rows.size()) std::printf("voma bench: only %zu of %zu rows read\n", read, rows.size());
  return floors;
}

// The rows from first to last place selected, opened and read on this thread,
// through a connection of its own; returns the number read.
std::size_t readPlaces(const std::string& vaultFile, std::int64_t first, std::int64_t last) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(vaultFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT v, nonce, mac, cipher FROM blobs WHERE book_id = ? AND kind = 'tx' AND deleted = 0 "
                     "AND rowid BETWEEN ? AND ?",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kBookId, -1, SQLITE_STATIC);
  sqlite3_bind_int64(stmt, 2, first);
  sqlite3_bind_int64(stmt, 3, last);
  const auto text = [&](int column) {
    return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  };
  RowOpener opener(kBookKey, kBookId, "tx");
  TxTextReader reader;
  std::size_t read = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto plain = opener.open(sqlite3_column_int64(stmt, 0), text(1), text(2), text(3));
    if (plain && reader.read(*plain)) ++read;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return read;
}

// The floor on as many threads as the opening reads rows on: the places split
// evenly, each share selected, opened and read by a thread of its own.
void measureThreadedFloor(const std::string& vaultFile, std::size_t rows, Floors& floors) {
  floors.threads = std::max(1, rowReadingPool().maxThreadCount());
  sqlite3* db = nullptr;
  sqlite3_open_v2(vaultFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT min(rowid), max(rowid) FROM blobs WHERE book_id = ? AND kind = 'tx'", -1, &stmt,
                     nullptr);
  sqlite3_bind_text(stmt, 1, kBookId, -1, SQLITE_STATIC);
  sqlite3_step(stmt);
  const std::int64_t lowest = sqlite3_column_int64(stmt, 0);
  const std::int64_t highest = sqlite3_column_int64(stmt, 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  const std::int64_t share = (highest - lowest + floors.threads) / floors.threads;
  std::vector<std::size_t> read(static_cast<std::size_t>(floors.threads), 0);
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> readers;
  for (int t = 0; t < floors.threads; ++t) {
    const std::int64_t first = lowest + share * t;
    readers.emplace_back([&, t, first] { read[static_cast<std::size_t>(t)] = readPlaces(vaultFile, first, first + share - 1); });
  }
  for (std::thread& each : readers) each.join();
  floors.threadedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::size_t total = 0;
  for (std::size_t each : read) total += each;
  if (total != rows) std::printf("voma bench: only %zu of %zu rows read on the threads\n", total, rows);
}

// The time to bring this many bytes of fresh memory into the process, split
// across the cores: the book's records land in such memory. On a virtual machine
// each new page can cost microseconds.
double freshMemoryMs(std::size_t bytes) {
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t slice = bytes / threads + 4096;
  QElapsedTimer clock;
  clock.start();
  std::vector<std::thread> touching;
  for (std::size_t t = 0; t < threads; ++t) {
    touching.emplace_back([slice] {
      void* region = mmap(nullptr, slice, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (region == MAP_FAILED) return;
      auto* bytes = static_cast<volatile char*>(region);
      for (std::size_t at = 0; at < slice; at += 4096) bytes[at] = 1;
      munmap(region, slice);
    });
  }
  for (std::thread& each : touching) each.join();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double processCpuMs() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + time.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct Opening {
  double ms = 0;
  double cpuMs = 0;
  qint64 longestGapMs = 0;
  double bytesPerEntry = 0;
  std::size_t entries = 0;
};

const char* targetOf(int count) {
  if (count == 50000) return "150 ms";
  if (count == 200000) return "500 ms";
  return "none";
}

// One opening by a freshly loaded state, as the shell asks for it after its first frame.
Opening timeOpening(const AppStateEnv& env, int count) {
  std::unique_ptr<AppState> state;
  tests::runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(env); }());
  malloc_trim(0);
  const std::size_t heapBefore = heapInUse();

  // The loop sleeps until an event comes: the ticks, and the state's changes.
  QEventLoop loop;
  const auto opened = [&] { return state->bookContentsReady(kBookId) && !state->opening().openingBookId(); };
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (opened()) loop.quit();
  });
  QObject::connect(state.get(), &AppState::changed, &loop, [&] {
    if (opened()) loop.quit();
  });
  ticker.start(5);
  bench::StallMeter stalls;
  QElapsedTimer clock;
  const double cpuBefore = processCpuMs();
  clock.start();
  state->opening().finishOpeningBook();
  if (!opened()) loop.exec();
  Opening opening;
  opening.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  opening.cpuMs = processCpuMs() - cpuBefore;
  opening.longestGapMs = static_cast<qint64>(stalls.worstMs());
  ticker.stop();
  opening.bytesPerEntry =
      static_cast<double>(heapInUse() - std::min(heapInUse(), heapBefore)) / static_cast<double>(count);
  opening.entries = state->transactions.size();
  tests::runToEnd(state->flushPendingWrites().settled());
  return opening;
}

void runOnce(int count) {
  QTemporaryDir dir;
  BookStorePaths paths;
  paths.appSupportDir = dir.filePath("support").toStdString();
  paths.documentsDir = dir.filePath("docs").toStdString();
  auto secrets = std::make_shared<MemorySecretStore>();
  fillVault(paths, secrets, count);
  {
    QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    prefs.setValue("data_rev", 2);
    // The catalog as the program keeps it once the book was opened: this opening
    // has nothing to write back.
    prefs.setValue("book_catalog", QString::fromStdString(
                                       Json{{"currentBookId", kBookId},
                                            {"seq", count},
                                            {"month", "2026-12-01T00:00:00.000"},
                                            {"books", Json::array({Json{{"id", kBookId}, {"name", "Bench"}, {"mode", "local"}}})}}
                                           .dump()));
  }
  Floors floors = measureFloors((paths.appSupportDir / kVaultFileName).string());
  measureThreadedFloor((paths.appSupportDir / kVaultFileName).string(), static_cast<std::size_t>(count), floors);

  AppStateEnv env;
  env.preferencesFile = dir.filePath("prefs.ini");
  env.vaultPaths = paths;
  env.secrets = secrets;
  // The first opening reads every row; the snapshot written after it serves the second.
  const Opening fromRows = timeOpening(env, count);
  const std::filesystem::path snapshot = paths.appSupportDir / kLedgerSnapshotsFolderName / (std::string(kBookId) + ".snapshot");
  QElapsedTimer waited;
  waited.start();
  while (!std::filesystem::exists(snapshot) && waited.elapsed() < 120000) QThread::msleep(20);
  const Opening fromSnapshot = timeOpening(env, count);
  const double memoryMs = freshMemoryMs(static_cast<std::size_t>(fromSnapshot.bytesPerEntry * count));
  for (const auto& [name, opening] : {std::pair{"rows", fromRows}, std::pair{"snapshot", fromSnapshot}}) {
    std::printf("%7d entries from %-8s: opened in %7.1f ms (%7.1f ms of CPU), UI thread blocked at most %3lld ms "
                "(target %.0f ms: %s), %5.0f bytes per entry, ratio to the floor on %d threads %4.2f (%zu in memory)\n",
                count, name, opening.ms, opening.cpuMs, static_cast<long long>(opening.longestGapMs), kFrameMillis,
                static_cast<double>(opening.longestGapMs) < kFrameMillis ? "met" : "MISSED", opening.bytesPerEntry,
                floors.threads, opening.ms / floors.threadedMs, opening.entries);
  }
  std::printf("%7d entries: floors select %6.1f + open %6.1f + parse %6.1f ms on one thread, %6.1f ms on %d threads; "
              "fresh memory for the entries %6.1f ms on %u threads; snapshot %5.1f MB; target %s\n",
              count, floors.selectMs, floors.openMs, floors.parseMs, floors.threadedMs, floors.threads, memoryMs,
              std::max(1u, std::thread::hardware_concurrency()),
              static_cast<double>(std::filesystem::file_size(snapshot)) / 1e6, targetOf(count));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Sizes may be named on the command line ("book_open_bench 50000"), for profiling one.
  std::vector<int> counts{1000, 10000, 50000, 200000};
  if (argc > 1) counts.clear();
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  for (int count : counts) runOnce(count);
  return 0;
}
