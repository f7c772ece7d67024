#pragma once
// A state for a benchmark: loaded from stores in a temporary folder, with one
// local book "book-bench" in its catalog when asked for; and the longest the UI
// thread is blocked by a change of it.
#include <QCoro/QCoroTask>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "bench_stall.h"
#include "domain/crypto/memory_secret_store.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"

namespace voma::bench {

// `mode` "private" makes the book a cloud book; `sync` replaces the program's coordination;
// `secrets` are those of an earlier state over the same folder, whose book keys it opens.
inline std::unique_ptr<AppState> loadBenchState(const QTemporaryDir& dir, bool withBook = true,
                                                std::shared_ptr<SyncCoordination> sync = nullptr,
                                                const char* mode = "local",
                                                std::shared_ptr<MemorySecretStore> secrets = nullptr) {
  if (withBook) {
    QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    prefs.setValue("data_rev", 2);
    prefs.setValue("book_catalog", QStringLiteral(R"({"currentBookId":"book-bench","books":[{"id":"book-bench","mode":"%1"}]})")
                                       .arg(QLatin1String(mode)));
  }
  AppStateEnv env;
  env.preferencesFile = dir.filePath("prefs.ini");
  BookStorePaths paths;
  paths.appSupportDir = dir.filePath("support").toStdString();
  paths.documentsDir = dir.filePath("docs").toStdString();
  env.vaultPaths = paths;
  env.secrets = secrets ? std::move(secrets) : std::make_shared<MemorySecretStore>();
  env.sync = std::move(sync);
  // A catalog that names a book belongs to a vault that exists, whether made here
  // or written by the benchmark beforehand.
  const bool namesBooks = QSettings(dir.filePath("prefs.ini"), QSettings::IniFormat).contains("book_catalog");
  if (namesBooks) QCoro::waitFor(BookStore::open(env.secrets, paths));
  return QCoro::waitFor(AppState::load(env));
}

// A book filled in memory stands for one the program opened. Its opening, begun
// when the state loaded, ends here as a finished opening's does; left running, its
// delayed notice (a notification of every listener) fell in whichever change a
// benchmark measured some 300 ms after the load.
inline void endBenchOpening(AppState& state) { state.opening().clear(state.currentBookId); }

// The longest the UI thread is blocked from the change until the state's writes
// are in, the event loop running meanwhile.
inline double longestBlockOf(AppState& state, const std::function<void()>& change) {
  StallMeter meter(2);
  change();
  QCoro::waitFor(state.flushPendingWrites().settled());
  return meter.worstMs();
}

}  // namespace voma::bench
