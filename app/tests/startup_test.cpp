// Start-up of the application code: its options, its probe file and its error path.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>

#include "domain/crypto/memory_secret_store.h"
#include "domain/vault/book_store.h"
#include "startup.h"
#include "startup_options.h"
#include "state/app_state.h"
#include "tests/event_pump.h"

namespace voma {
namespace {

// One row of the table below; a probe of nullopt means the option was not given, which the cases
// keep apart from an option with nothing after its equals sign.
struct OptionsCase {
  const char* name;
  QStringList arguments;
  bool purge;
  std::optional<QString> probe;
};

TEST(StartupOptions, ReadsBothOptionsAsTheEntryPointDoes) {
  const OptionsCase cases[] = {
      {"none", {}, false, std::nullopt},
      {"purge", {"--purge-local-data"}, true, std::nullopt},
      {"purge with probe", {"--startup-probe=/tmp/p", "--purge-local-data"}, true, "/tmp/p"},
      {"longer purge word is no option", {"--purge-local-data2"}, false, std::nullopt},
      {"options are case-sensitive", {"--PURGE-LOCAL-DATA", "--Startup-Probe=/x"}, false, std::nullopt},
      {"first probe wins", {"--startup-probe=/a", "--startup-probe=/b"}, false, "/a"},
      {"empty probe path", {"--startup-probe="}, false, ""},
      {"path keeps its own equals signs", {"--startup-probe=/tmp/a=b"}, false, "/tmp/a=b"},
      {"other arguments ignored", {"-x", "file.txt"}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto options = parseStartupOptions(c.arguments);
    EXPECT_EQ(options.purgeLocalData, c.purge) << c.name;
    EXPECT_EQ(options.probePath, c.probe) << c.name;
  }
}

// Holds one view, one temporary folder and one secret store per test, so that a test can prepare
// files and secrets, run start-up to its end and then look at the probe and the page.
class StartupRun : public ::testing::Test {
 protected:
  // The application object keeps references to argc and argv for its whole life, so they are
  // static; an instance that already exists is reused, because Qt allows only one.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "startup_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Runs start-up to its end on the event loop.
  void run(StartSteps steps, std::optional<QString> probe) {
    // The callback sets this local by reference, which is sound because the loop below does not
    // return before the callback has run.
    bool done = false;
    QCoro::connect(runStartup(view, probe, std::move(steps)), qApp, [&] { done = true; });
    while (!done) pumpEvents(50);
  }

  // The marker tells a file that cannot be opened from an empty one, so a failed comparison shows
  // which it was.
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // The real start-up steps over stores in the temporary folder, never the user's.
  StartSteps realSteps() {
    // The lambda keeps its own copy of the environment, but the secret store in it is shared with
    // the fixture: a key the test writes beforehand is the one start-up finds.
    AppStateEnv env;
    env.preferencesFile = dir.filePath("prefs.ini");
    BookStorePaths paths;
    paths.appSupportDir = dir.filePath("support").toStdString();
    paths.documentsDir = dir.filePath("docs").toStdString();
    env.vaultPaths = paths;
    env.secrets = secrets;
    return [env](QQuickView& v) { return startAppWith(v, env); };
  }

  // Waits until the first frame wrote the probe.
  void showUntilProbed(const QString& probe) {
    view.show();
    // At most 200 rounds of up to 20 ms of waiting, about four seconds; if the probe never appears
    // the loop just ends, and the caller's comparison then fails on the missing file.
    for (int i = 0; i < 200 && !QFile::exists(probe); ++i) {
      pumpEvents(20);
    }
  }

  void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Gives bare file names without their folder, so a caller that reads a copy has to join the
  // folder again.
  QStringList damagedCopiesOf(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + ".damaged-*"}, QDir::Files);
  }

  // Members are destroyed in reverse order, so the folder is declared first to outlast the view
  // that was started on its files.
  QTemporaryDir dir;
  QQuickView view;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(StartupRun, FailureGoesToTheProbeAndTheErrorScreen) {
  const QString probe = dir.filePath("probe.txt");
  // The unreachable co_return makes this lambda a coroutine; without it the exception would leave
  // the call itself instead of being carried by the returned task.
  run([](QQuickView&) -> QCoro::Task<> { throw std::runtime_error("vault cannot be opened"); co_return; },
      probe);

  EXPECT_EQ(read(probe), "failed: vault cannot be opened\n(no stack)");
  ASSERT_EQ(view.status(), QQuickView::Ready);
  auto* details = view.rootObject()->findChild<QObject*>("errorDetails");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->property("text").toString(), "vault cannot be opened\n\n(no stack)");
}

TEST_F(StartupRun, SuccessWritesReadyOnlyAfterAFrame) {
  const QString probe = dir.filePath("probe.txt");
  run(realSteps(), probe);
  // The run has ended but the view has not been shown yet, so a probe found here would have been
  // written without a frame.
  EXPECT_FALSE(QFile::exists(probe)) << "nothing is written before a frame is drawn";

  showUntilProbed(probe);
  EXPECT_EQ(read(probe), "ready");
}

TEST_F(StartupRun, DamagedPreferencesStillStartAndAreKeptAside) {
  const QString prefs = dir.filePath("prefs.ini");
  // The last line is a section header without its closing bracket, which is the damage; the copy
  // must later match these bytes exactly, broken line included.
  writeFile(prefs, "[General]\ntheme_mode=dark\ndata_rev=2\n[General");
  const QString probe = dir.filePath("probe.txt");
  run(realSteps(), probe);
  showUntilProbed(probe);
  EXPECT_EQ(read(probe), "ready");
  const QStringList copies = damagedCopiesOf(prefs);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(read(dir.filePath(copies[0])), "[General]\ntheme_mode=dark\ndata_rev=2\n[General");
}

// A home with its device key, a catalog naming a book and an empty vault file:
// the start stops and says why, and the file is neither used nor written over.
TEST_F(StartupRun, DamagedVaultStopsTheStartAndIsLeftAsItWas) {
  bool written = false;
  // The store's write is asynchronous, so the test waits for it before start-up looks for the key.
  // The value is 44 characters, the length of 32 bytes in padded base64.
  QCoro::connect(secrets->write(kDeviceKeyEntry, std::string(43, 'A') + "="), qApp, [&] { written = true; });
  while (!written) pumpEvents(50);
  {
    // The inner block matters: QSettings writes its pending values when it is destroyed, so the
    // file is on disk before start-up reads it.
    QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    prefs.setValue("data_rev", 2);
    prefs.setValue("book_catalog", R"({"books":[{"id":"b1","name":"Home"}]})");
  }
  const QString vault = dir.filePath(QStringLiteral("support/") + kVaultFileName);
  writeFile(vault, {});

  const QString probe = dir.filePath("probe.txt");
  run(realSteps(), probe);
  // The view is never shown here: a failure reaches the probe by the time the run ends, while
  // "ready" waits for a frame.
  const QByteArray said = read(probe);
  // Only the beginning is compared, since the copy's name goes on after the last dash.
  EXPECT_TRUE(said.startsWith("failed: the vault is damaged: the file is empty; a copy is kept as voma_vault.db.damaged-"))
      << said.toStdString();
  EXPECT_EQ(QFileInfo(vault).size(), 0) << "nothing was written over the damaged file";
  EXPECT_EQ(damagedCopiesOf(vault).size(), 1);
  ASSERT_EQ(view.status(), QQuickView::Ready);
  auto* details = view.rootObject()->findChild<QObject*>("errorDetails");
  ASSERT_NE(details, nullptr);
  EXPECT_TRUE(details->property("text").toString().startsWith("the vault is damaged: "));
}

TEST_F(StartupRun, UnwritableProbeDoesNotStopStartUp) {
  run(realSteps(), dir.filePath("missing-folder/probe.txt"));
  EXPECT_EQ(view.status(), QQuickView::Ready);
}

}  // namespace
}  // namespace voma
