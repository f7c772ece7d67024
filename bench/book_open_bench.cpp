// Opening a book of 1,000, 10,000 and 50,000 transactions from the vault, as the
// shell does after its first frame: the time until the book's contents are in
// memory, and the longest time the UI thread was blocked meanwhile, measured as
// the largest gap between the ticks of a 5 ms timer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"
#include "state/app_state.h"
#include "state/tests/run_to_end.h"

namespace {
using namespace voma;

constexpr const char* kBookId = "book-bench-p-me";
const Bytes kBookKey(32, 0x42);

Json txPayload(int i) {
  Tx tx;
  tx.id = "t-" + std::to_string(i);
  tx.bookId = kBookId;
  tx.amountCents = 1250 + i;
  tx.accountId = "a-1";
  tx.categoryId = "c-food";
  tx.memberId = "p-me";
  tx.happenedAt = Clock::fromMillis(1700000000000 + i * 60000LL);
  tx.note = "lunch with the team";
  tx.at = 1700000000000 + i;
  return tx.toJson();
}

void fillVault(const BookStorePaths& paths, const std::shared_ptr<MemorySecretStore>& secrets, int count) {
  std::unique_ptr<BookStore> vault;
  tests::runToEnd([&]() -> QCoro::Task<> { vault = co_await BookStore::open(secrets, paths); }());
  tests::runToEnd(vault->saveDeviceWrap(kBookId, kBookKey));
  BookConfigPayload config;
  config.book.id = kBookId;
  config.book.name = "Bench";
  vault->writeConfigPayload(kBookKey, kBookId, config.toJson(), 1);
  std::int64_t rev = 1;
  for (int start = 0; start < count; start += 1000) {
    std::vector<PayloadItem> items;
    for (int i = start; i < std::min(count, start + 1000); ++i) items.push_back({"t-" + std::to_string(i), txPayload(i)});
    rev = vault->putPayloadBatch(kBookKey, kBookId, items, rev);
  }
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
    prefs.setValue("book_catalog", QString::fromStdString(
                                       Json{{"currentBookId", kBookId},
                                            {"books", Json::array({Json{{"id", kBookId}, {"name", "Bench"}, {"mode", "local"}}})}}
                                           .dump()));
  }
  AppStateEnv env;
  env.preferencesFile = dir.filePath("prefs.ini");
  env.vaultPaths = paths;
  env.secrets = secrets;
  std::unique_ptr<AppState> state;
  tests::runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(env); }());

  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.restart();
  });
  ticker.start(5);
  sinceTick.start();
  QElapsedTimer clock;
  clock.start();
  state->finishOpeningBook();
  while (!state->bookContentsReady(kBookId) || state->openingBookId()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  const qint64 openMs = clock.elapsed();
  longestGap = std::max(longestGap, sinceTick.elapsed());
  ticker.stop();
  std::printf("%6d transactions: opened in %6lld ms, UI thread blocked at most %5lld ms (%zu in memory)\n", count,
              static_cast<long long>(openMs), static_cast<long long>(longestGap), state->transactions.size());
  tests::runToEnd(state->flushPendingWrites().settled());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  for (int count : {1000, 10000, 50000}) runOnce(count);
  return 0;
}
