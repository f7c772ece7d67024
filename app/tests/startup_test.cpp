// Start-up of the application code: its options, its probe file and its error path.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include "domain/crypto/memory_secret_store.h"
#include "startup.h"
#include "startup_options.h"
#include "state/app_state.h"

namespace voma {
namespace {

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

class StartupRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "startup_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Runs start-up to its end on the event loop.
  void run(StartSteps steps, std::optional<QString> probe) {
    bool done = false;
    QCoro::connect(runStartup(view, probe, std::move(steps)), qApp, [&] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // The real start-up steps over stores in the temporary folder, never the user's.
  StartSteps realSteps() {
    AppStateEnv env;
    env.preferencesFile = dir.filePath("prefs.ini");
    BookStorePaths paths;
    paths.appSupportDir = dir.filePath("support").toStdString();
    paths.documentsDir = dir.filePath("docs").toStdString();
    env.vaultPaths = paths;
    env.secrets = std::make_shared<MemorySecretStore>();
    return [env](QQuickView& v) { return startAppWith(v, env); };
  }

  QTemporaryDir dir;
  QQuickView view;
};

TEST_F(StartupRun, FailureGoesToTheProbeAndTheErrorScreen) {
  const QString probe = dir.filePath("probe.txt");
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
  EXPECT_FALSE(QFile::exists(probe)) << "nothing is written before a frame is drawn";

  view.show();
  for (int i = 0; i < 200 && !QFile::exists(probe); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(read(probe), "ready");
}

TEST_F(StartupRun, UnwritableProbeDoesNotStopStartUp) {
  run(realSteps(), dir.filePath("missing-folder/probe.txt"));
  EXPECT_EQ(view.status(), QQuickView::Ready);
}

}  // namespace
}  // namespace voma
