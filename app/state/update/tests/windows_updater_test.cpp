// The updater against a loopback HTTPS feed whose certificate only these tests
// trust, with a launcher that only records what it was asked to start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "domain/update/update_failure.h"
#include "state/tests/run_to_end.h"
#include "state/update/tests/loopback_update_feed.h"
#include "state/update/update_launcher.h"
#include "state/update/windows_updater.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
using test::hexDigest;
using Feed = test::LoopbackUpdateFeed;
// Long enough to reach the updater in several chunks, and of one letter, so that a same-sized
// wrong body is easy to make.
const std::string kInstaller(200'000, 'i');

// Stands in for the system's launcher and keeps what it was given. The flag is shared with the
// flush callback made in setup(), so start() can note whether the flush had already run.
struct RecordingLauncher : UpdateLauncher {
  bool canInstall() const override { return true; }
  void start(const QString& installer, const QStringList& arguments) override {
    started = installer;
    startedArguments = arguments;
    flushedBeforeStart = *flushed;
  }
  // Only noted: really ending the process would end the test run.
  void endProcess() override { ended = true; }

  std::shared_ptr<bool> flushed = std::make_shared<bool>(false);
  QString started;
  QStringList startedArguments;
  bool flushedBeforeStart = false;
  bool ended = false;
};

class WindowsUpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    // There may be one application per process, so an existing one is used.
    static int argc = 1;
    static char name[] = "windows_updater_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // setup() reads the feed, the folder, the version and the launcher, so updater has to stay the
  // last member declared: members are built in that order.
  WindowsUpdaterTest() : updater(setup()) {}

  UpdaterSetup setup() {
    UpdaterSetup s;
    s.manifestUrl = feed.url("/latest.json");
    s.folder = dir.filePath(QStringLiteral("updates"));
    s.manifestHttp.extraCaCertificates = test::loopbackFeedTrust();
    s.manifestHttp.idleLimit = 2s;
    // Copied after the certificate and the idle limit are set, so that both kinds of request get
    // them.
    s.installerHttp = s.manifestHttp;
    // Reads the member at each call, so a test can change the installed version after the updater
    // is built.
    s.versionText = [this] { return installed; };
    s.launcher = launcher;
    // Captures the flag itself, not the fixture, and sets it when the flush runs.
    s.flushPendingWrites = [flushed = launcher->flushed] {
      return Pending::start([flushed]() -> QCoro::Task<> {
        *flushed = true;
        co_return;
      });
    };
    return s;
  }

  // Size and digest are taken from the very bytes served, so this download passes unless a test
  // changes one side.
  void announceInstaller(const std::string& version = "1.2.0+60") {
    feed.announce(version, hexDigest(kInstaller), std::int64_t(kInstaller.size()), "Faster reports");
    feed.serveInstaller(kInstaller);
  }
  // A failed check or download does not throw here; the tests read it from error() afterwards.
  // installAndRestart() does throw.
  void checkAndDownload() {
    tests::runToEnd(updater.check());
    tests::runToEnd(updater.download());
  }
  QString error() const { return updater.lastError().value_or(QStringLiteral("no error")); }
  // A folder that was never created lists as empty too.
  QStringList filesInUpdates() const { return QDir(dir.filePath(QStringLiteral("updates"))).entryList(QDir::Files); }

  QTemporaryDir dir;
  Feed feed;
  QString installed = QStringLiteral("1.1.5+51");
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  WindowsUpdater updater;
};

TEST_F(WindowsUpdaterTest, ANewerReleaseIsDownloadedCheckedAndStartedAfterTheFlush) {
  announceInstaller();
  checkAndDownload();
  EXPECT_EQ(error(), QStringLiteral("no error"));
  ASSERT_TRUE(updater.release());
  EXPECT_EQ(updater.release()->notes, QStringLiteral("Faster reports"));
  EXPECT_EQ(updater.installedVersion(), QStringLiteral("1.1.5+51"));
  EXPECT_DOUBLE_EQ(updater.progress(), 1.0);
  EXPECT_EQ(filesInUpdates(), QStringList{QStringLiteral("voma-1.2.0+60-setup.exe")}) << "no .part left";
  EXPECT_FALSE(updater.working());

  tests::runToEnd(updater.installAndRestart());
  EXPECT_EQ(launcher->started, updater.downloadedFile());
  EXPECT_EQ(launcher->startedArguments,
            (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART"), QStringLiteral("/RESTARTVOMA=1")}));
  EXPECT_TRUE(launcher->flushedBeforeStart) << "pending writes are saved before the installer starts";
  EXPECT_TRUE(launcher->ended);
}

TEST_F(WindowsUpdaterTest, OnlyAStrictlyNewerReleaseIsOffered) {
  // Version parts count as numbers, so 1.1.10 is newer than 1.1.5 although it sorts earlier as
  // text. The build number only decides between equal versions: 1.1.4+90 stays older than
  // 1.1.5+51. The refused rows come first, so no release offered earlier can be mistaken for
  // theirs.
  const std::pair<const char*, bool> rows[] = {
      {"1.1.5+51", false}, {"1.1.4+90", false}, {"1.1.5+52", true}, {"1.1.10+1", true}};
  for (const auto& [version, offered] : rows) {
    announceInstaller(version);
    tests::runToEnd(updater.check());
    EXPECT_EQ(error(), QStringLiteral("no error")) << version;
    EXPECT_EQ(updater.hasRelease(), offered) << version;
    EXPECT_TRUE(updater.hasChecked()) << version;
  }
}

TEST_F(WindowsUpdaterTest, FailedChecksKeepWhatTheLastGoodCheckFound) {
  announceInstaller();
  tests::runToEnd(updater.check());
  ASSERT_TRUE(updater.hasRelease());
  // A well-formed digest, so that the second and third rows fail for the version and the address
  // alone. The byte 0xff in the fourth never occurs in UTF-8.
  const std::string digest = hexDigest("x");
  const std::pair<std::string, const char*> rows[] = {
      {"[1,2]", "Update manifest is not a JSON object"},
      {R"({"version":"1.2.0","url":"/setup.exe","sha256":")" + digest + R"(","size":1})", "Invalid app version"},
      {R"({"version":"1.2.0+1","url":"http://127.0.0.1/setup.exe","sha256":")" + digest + R"(","size":1})",
       "Update must come from the configured HTTPS origin"},
      {"{\"version\":\"1.2.0+1\",\"notes\":\"\xff\"}", "Update manifest is not valid UTF-8"},
      {"not json", nullptr},  // the JSON reader's own text
  };
  for (const auto& [manifest, failure] : rows) {
    feed.announceRaw(manifest);
    tests::runToEnd(updater.check());
    ASSERT_TRUE(updater.lastError()) << manifest;
    // A null text means that some error is required but its wording is not checked.
    if (failure) {
      EXPECT_EQ(error(), QString::fromLatin1(failure)) << manifest;
    }
    EXPECT_TRUE(updater.hasRelease()) << manifest;
    // Still the version from the good check, not the 1.2.0+1 that some of the rows carry.
    EXPECT_EQ(updater.releaseVersion(), QStringLiteral("1.2.0+60")) << manifest;
    EXPECT_FALSE(updater.working());
  }
}

TEST_F(WindowsUpdaterTest, TwoChecksStartedTogetherRunOnce) {
  announceInstaller();
  bool firstDone = false;
  // Kept in a named variable because the coroutine reaches its captures through the lambda, which
  // must outlive every suspension.
  auto first = [&]() -> QCoro::Task<> {
    co_await updater.check();
    firstDone = true;
  };
  // A QCoro task runs at once up to its first suspension, so the check is already under way on the
  // next line.
  QCoro::Task<> running = first();
  EXPECT_TRUE(updater.working());
  tests::runToEnd(updater.check());
  EXPECT_FALSE(firstDone) << "the second check returned at once, while the first still runs";
  tests::runToEnd(std::move(running));
  // One request for two calls shows that the second never reached the feed.
  EXPECT_EQ(feed.manifestRequests(), 1);
}

TEST_F(WindowsUpdaterTest, AFeedSendingMoreThanAnnouncedIsStoppedAtOnce) {
  // The 25th block of 4,096 bytes brings the total to 102,400, past the announced 100,000. The
  // digest is never compared.
  feed.announce("1.2.0+60", hexDigest(kInstaller), 100'000);
  feed.serveInstaller(std::string(4096, 'x'), true);
  checkAndDownload();
  EXPECT_EQ(error(), QStringLiteral("Update size mismatch"));
  EXPECT_TRUE(updater.downloadFailed());
  // The bound is far above the announced size because the feed also counts bytes still waiting in
  // buffers when the updater stops reading.
  EXPECT_LT(feed.endlessBytesSent(), 10'000'000) << "stopped when the count passed the size";
  EXPECT_TRUE(filesInUpdates().isEmpty()) << "the .part is removed";
  EXPECT_FALSE(updater.hasDownload());
}

TEST_F(WindowsUpdaterTest, ShortOrWrongInstallersAreNotKept) {
  struct Row {
    std::string served;
    const char* failure;
  };
  // The first body is one byte short, 199,999, and fails on length before any hashing. The second
  // has the right length, so only the digest can tell it apart.
  const Row rows[] = {
      {kInstaller.substr(0, kInstaller.size() - 1), "Update download incomplete"},
      {std::string(kInstaller.size(), 'j'), "Update checksum mismatch"},
  };
  for (const Row& row : rows) {
    // The announcement describes the right installer in both rows; only the served bytes differ.
    feed.announce("1.2.0+60", hexDigest(kInstaller), std::int64_t(kInstaller.size()));
    feed.serveInstaller(row.served);
    checkAndDownload();
    EXPECT_EQ(error(), QString::fromLatin1(row.failure));
    EXPECT_TRUE(updater.downloadFailed());
    EXPECT_FALSE(updater.hasDownload());
    EXPECT_TRUE(filesInUpdates().isEmpty()) << row.failure;
  }
}

TEST_F(WindowsUpdaterTest, AChangedCachedInstallerIsForgottenAndNeverStarted) {
  announceInstaller();
  checkAndDownload();
  ASSERT_TRUE(updater.hasDownload());
  {
    // Eight bytes are overwritten in the middle, so the length stays 200,000 and only the digest
    // shows the change. The block closes the file, which writes the bytes out before the updater
    // reads them.
    QFile file(updater.downloadedFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write("tampered");
  }
  std::string failure;
  // If nothing is thrown, the text stays empty and the comparison below fails.
  try {
    tests::runToEnd(updater.installAndRestart());
  } catch (const UpdateFailure& e) {
    failure = e.what();
  }
  EXPECT_EQ(failure, "Cached update checksum mismatch");
  EXPECT_FALSE(updater.hasDownload()) << "the page offers a new download";
  EXPECT_FALSE(updater.working());
  EXPECT_TRUE(launcher->started.isEmpty());
  EXPECT_FALSE(*launcher->flushed) << "nothing else happens after the check fails";
}

TEST_F(WindowsUpdaterTest, ALaterCheckKeepsTheDownloadOnlyForTheSameRelease) {
  announceInstaller();
  checkAndDownload();
  ASSERT_TRUE(updater.hasDownload());
  tests::runToEnd(updater.check());
  EXPECT_TRUE(updater.hasDownload()) << "same version, digest and address";
  // The digest and size stay the same and only the version changes, so equal bytes alone do not
  // keep a download.
  feed.announce("1.2.1+61", hexDigest(kInstaller), std::int64_t(kInstaller.size()));
  tests::runToEnd(updater.check());
  EXPECT_FALSE(updater.hasDownload());
  EXPECT_DOUBLE_EQ(updater.progress(), 0.0);
}

TEST_F(WindowsUpdaterTest, WithoutABuildNumberTheCheckCannotDecide) {
  // Takes effect although the updater already exists, because versionText is asked later. Without
  // a "+51" part the version cannot be compared, and the check does not count as done.
  installed = QStringLiteral("1.1.5");
  announceInstaller();
  tests::runToEnd(updater.check());
  EXPECT_EQ(error(), QStringLiteral("Could not read installed version"));
  EXPECT_FALSE(updater.hasChecked());
}

// An installer this system cannot start is never fetched: it would be thrown away
// and fetched again (up to 500 MB) at every start, only to show a disabled button.
TEST_F(WindowsUpdaterTest, WhereInstallingIsNotAvailableTheReleaseIsToldButNotDownloaded) {
  UpdaterSetup s = setup();
  // Replaces the recording launcher with the one the build provides, which has to be the kind that
  // answers false to canInstall().
  s.launcher = platformUpdateLauncher();
  updater.useSetup(s);
  announceInstaller();
  checkAndDownload();
  EXPECT_EQ(error(), QStringLiteral("no error"));
  EXPECT_FALSE(updater.canInstall());
  EXPECT_EQ(updater.releaseVersion(), QStringLiteral("1.2.0+60"));
  EXPECT_EQ(updater.releaseAddress(), feed.url("/setup.exe").toString()) << "where to get it instead";
  // The count comes from the feed, so even a download begun and then dropped would show.
  EXPECT_EQ(feed.installerRequests(), 0);
  EXPECT_FALSE(updater.hasDownload());
  EXPECT_TRUE(filesInUpdates().isEmpty());
  // With nothing downloaded this has to return quietly; an exception would fail the test.
  tests::runToEnd(updater.installAndRestart());
  EXPECT_FALSE(launcher->ended);
  EXPECT_FALSE(updater.working());
}

TEST_F(WindowsUpdaterTest, WithoutAFeedNothingIsChecked) {
  UpdaterSetup s = setup();
  s.manifestUrl = QUrl();
  updater.useSetup(s);
  // The feed does have a newer release ready, so hasRelease() would turn true if the updater asked
  // it in spite of the empty address.
  announceInstaller();
  tests::runToEnd(updater.check());
  EXPECT_FALSE(updater.hasFeed());
  EXPECT_FALSE(updater.checkStartedAt()) << "no check began";
  EXPECT_FALSE(updater.hasError()) << "no failure to show either";
  EXPECT_FALSE(updater.hasChecked());
  EXPECT_FALSE(updater.hasRelease());
}

}  // namespace
}  // namespace voma
