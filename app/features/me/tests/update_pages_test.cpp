// The update page reached from "About VOMA" in the real frame, its status rules,
// and the update host that opens it by itself. The feed is a loopback HTTPS feed;
// the launcher only records what it was asked to start.
#include <QSignalSpy>

#include "domain/common/clock.h"
#include "features/me/tests/me_fixture.h"
#include "features/me/update_host.h"
#include "features/me/update_page_model.h"
#include "state/profile/app_profile.h"
#include "state/update/tests/loopback_update_feed.h"
#include "state/update/update_launcher.h"
#include "state/update/windows_updater.h"

namespace voma::tests {
namespace {

using namespace std::chrono_literals;
// The content matters only in that announce() takes both digest and size from these same bytes, so
// the manifest and the served file agree.
const std::string kInstaller(150'000, 'u');

// Stands in for the step that would start a real installer and end the process, so a test can run
// through an installation and still inspect it. The flushed flag is set from outside, by the
// flushPendingWrites callback of useLoopbackFeed().
struct RecordingLauncher : UpdateLauncher {
  bool canInstall() const override { return true; }
  void start(const QString& installer, const QStringList& arguments) override {
    started = installer;
    startedArguments = arguments;
    // Copies the flag at the moment of starting. A flush that came later would set flushed but
    // leave this false, which is how the order of the two is tested.
    flushedFirst = flushed;
  }
  void endProcess() override { ended = true; }
  bool flushed = false;
  bool flushedFirst = false;
  QString started;
  QStringList startedArguments;
  bool ended = false;
};

// A system that cannot start an installer.
struct NoInstallLauncher : UpdateLauncher {
  bool canInstall() const override { return false; }
  void start(const QString&, const QStringList&) override { started = true; }
  void endProcess() override {}
  bool started = false;
};

// Builds a setup with no launcher and no flush callback; a test that needs them adds them before
// handing it to an updater. The folder is passed in so that the page tests and the host tests keep
// their downloads apart.
UpdaterSetup loopbackSetup(const test::LoopbackUpdateFeed& feed, const QString& folder) {
  UpdaterSetup setup;
  setup.manifestUrl = feed.url("/latest.json");
  setup.folder = folder;
  setup.manifestHttp.extraCaCertificates = test::loopbackFeedTrust();
  // Copied only after the extra certificate is added, so that the installer request trusts the
  // loopback feed as well.
  setup.installerHttp = setup.manifestHttp;
  // A fixed installed version: announcing 1.1.5+51 means up to date, and 1.2.0+60 means a newer
  // release, whatever build runs the tests.
  setup.versionText = [] { return QStringLiteral("1.1.5+51"); };
  return setup;
}

// Can be called again during a test to publish another release; the next check then reads the new
// manifest. It downloads nothing by itself.
void announce(test::LoopbackUpdateFeed& feed, const std::string& version, const std::string& notes = "") {
  feed.announce(version, test::hexDigest(kInstaller), std::int64_t(kInstaller.size()), notes);
  feed.serveInstaller(kInstaller);
}

class UpdatePagesTest : public MeFixture {
 protected:
  // Swaps the setup of the application's own updater, so the frame must already be shown. It
  // asserts inside, which only returns from this method, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test too.
  void useLoopbackFeed() {
    // The frame's own start-up check (no feed in a test build) ends first.
    ASSERT_TRUE(settleUntil([&] { return !s().updates().working(); }));
    UpdaterSetup setup = loopbackSetup(feed, dir.filePath(QStringLiteral("updates")));
    setup.launcher = launcher;
    // Notes the call and then does the real flush, so the updater still gets the state's own
    // result to wait for.
    setup.flushPendingWrites = [this] {
      launcher->flushed = true;
      return s().flushPendingWrites();
    };
    s().updates().useSetup(setup);
  }

  test::LoopbackUpdateFeed feed;
  // Shared with the setup, so the test reads the same object that the updater calls.
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(UpdatePagesTest, TheAboutPageChecksThenOffersDownloadsAndInstallsANewerRelease) {
  // The feed first offers exactly the installed version, so the check made on opening ends with no
  // release.
  announce(feed, "1.1.5+51");
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  ASSERT_NO_FATAL_FAILURE(useLoopbackFeed());
  ASSERT_NO_FATAL_FAILURE(openBy("openUpdates", "updatePage"));
  ASSERT_TRUE(settleUntil([&] { return textOf("updateStatus") == QStringLiteral("Current 1.1.5 is up to date."); }))
      << textOf("updateStatus").toStdString();
  EXPECT_TRUE(shown("checkForUpdates"));
  EXPECT_FALSE(shown("installNow")) << "only the check button on a current installation";
  EXPECT_FALSE(shown("updateFailure"));

  // Replaces the first announcement while the page stays open, so the click below is what finds
  // the new release.
  announce(feed, "1.2.0+60", "Faster reports");
  ASSERT_NO_FATAL_FAILURE(clickNamed("checkForUpdates"));
  ASSERT_TRUE(settleUntil([&] { return s().updates().hasDownload(); }, 10000)) << "the check downloads at once";
  settle(200);
  EXPECT_EQ(textOf("updateStatus"), QStringLiteral("Current 1.1.5. Version 1.2.0 is available."));
  EXPECT_EQ(textOf("updateNotes"), QStringLiteral("Faster reports"));
  // The remembered version keeps its build number, although the status line shows only 1.2.0. The
  // model stores it through rememberRelease() when the updater changes.
  EXPECT_EQ(s().updates().promptedVersion(), QStringLiteral("1.2.0+60")) << "seen here, the host will not offer it";

  ASSERT_NO_FATAL_FAILURE(clickNamed("installNow"));
  // endProcess() only sets a flag here, so the test waits for that flag and can then read what
  // start() was given before it.
  ASSERT_TRUE(settleUntil([&] { return launcher->ended; }));
  EXPECT_EQ(launcher->started, s().updates().downloadedFile());
  EXPECT_EQ(launcher->startedArguments,
            (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART"), QStringLiteral("/RESTARTVOMA=1")}));
  EXPECT_TRUE(launcher->flushedFirst) << "pending writes are saved before the installer starts";
}

TEST_F(UpdatePagesTest, AFailedCheckShowsTheBareVersionAndTheCheckMessage) {
  // Not valid JSON: the feed answers, but the manifest cannot be read. The updater then has an
  // error and no release, which the model turns into the status "current" and the failure "check".
  feed.announceRaw("{broken");
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  ASSERT_NO_FATAL_FAILURE(useLoopbackFeed());
  ASSERT_NO_FATAL_FAILURE(openBy("openUpdates", "updatePage"));
  ASSERT_TRUE(settleUntil([&] { return shown("updateFailure"); }));
  EXPECT_EQ(textOf("updateStatus"), QStringLiteral("Current 1.1.5"));
  EXPECT_EQ(textOf("updateFailure"), QStringLiteral("Could not check for updates. Check your connection and retry."));
}

// On a narrow window the two buttons of a new release stack when their texts do
// not fit side by side: in Russian "restart and update" ran past its button.
TEST_F(UpdatePagesTest, TheReleaseButtonsKeepTheirWholeTextsOnANarrowWindow) {
  announce(feed, "1.2.0+60");
  // The language is set before the window is built, and runToEnd waits for the change to finish,
  // so the page is laid out with the Russian texts from the start.
  runToEnd(s().profile().setLocaleOverride(std::string("ru")));
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage", 420));
  ASSERT_NO_FATAL_FAILURE(useLoopbackFeed());
  ASSERT_NO_FATAL_FAILURE(openBy("openUpdates", "updatePage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("checkForUpdates"));
  ASSERT_TRUE(settleUntil([&] { return s().updates().hasDownload(); }, 10000));
  settle(300);
  for (const char* name : {"installNow", "updateLater"}) {
    SCOPED_TRACE(name);
    QQuickItem* button = find(QString::fromLatin1(name));
    ASSERT_TRUE(button);
    // The buttons sit inside nested items, so their boxes are mapped to scene coordinates before
    // they are compared with the window's width of 420.
    const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    EXPECT_GE(box.left(), 0.0);
    EXPECT_LE(box.right(), 420.0);
    // Half a pixel is allowed for rounding in the layout. With an implicit width of 180.4, a width
    // of 180 passes (180.5), while 179 fails (179.5).
    EXPECT_GE(button->width() + 0.5, button->implicitWidth()) << "squeezed below its text";
  }
}

// The frame's own host opens the update page by itself over the main screen when
// a check finds a newer release, and not again for that version once closed.
TEST_F(UpdatePagesTest, TheFramesHostOpensTheUpdatePageOnceForANewRelease) {
  announce(feed, "1.2.0+60", "Faster reports");
  ASSERT_NO_FATAL_FAILURE(show(420));
  ASSERT_NO_FATAL_FAILURE(useLoopbackFeed());
  // Looks up the host that the frame itself created by its object name, unlike UpdateHostTest,
  // which makes its own.
  auto* host = view.rootObject()->findChild<UpdateHost*>(QStringLiteral("updateHost"));
  ASSERT_TRUE(host);
  EXPECT_EQ(host->updater(), &s().updates()) << "the host serves the application's updater";
  EXPECT_FALSE(shown("updatePage"));

  // Back in the foreground an hour after the start-up check: it checks again.
  const TimePoint began = Clock::now();
  // Moves the pinned clock instead of waiting. The start-up check began no later than the time
  // just read, so 61 minutes on, the host's one-hour limit has surely passed.
  Clock::pin(began + 61min);
  // Called directly, since a test cannot count on the platform to send the activation.
  host->lifecycleChanged(Qt::ApplicationActive);
  QQuickItem* page = find(QStringLiteral("updatePage"));
  ASSERT_TRUE(page) << "opened by the host";
  // A page stack takes no taps while a page slides in.
  ASSERT_TRUE(settleUntil([&] { return !page->parentItem()->property("busy").toBool(); }));
  EXPECT_TRUE(host->promptOpen());
  ASSERT_TRUE(settleUntil([&] { return s().updates().hasDownload(); }, 10000));
  settle(200);
  EXPECT_EQ(textOf("updateStatus"), QStringLiteral("Current 1.1.5. Version 1.2.0 is available."));
  EXPECT_EQ(textOf("updateNotes"), QStringLiteral("Faster reports"));
  EXPECT_TRUE(shown("installNow"));

  // The page is closed with its back button, so the frame has to clear promptOpen itself, as it
  // does for a user.
  ASSERT_NO_FATAL_FAILURE(clickNamed("appBarLeading-back"));
  ASSERT_TRUE(settleUntil([&] { return !shown("updatePage"); }));
  EXPECT_FALSE(host->promptOpen()) << "closing the page tells the host";

  // 125 minutes is 64 after the check at 61, so the limit has passed again and a new check runs.
  // What keeps the page closed is therefore the remembered version, not a skipped check.
  Clock::pin(began + 125min);
  host->lifecycleChanged(Qt::ApplicationActive);
  ASSERT_TRUE(settleUntil([&] { return !s().updates().working(); }, 10000));
  settle(300);
  EXPECT_FALSE(shown("updatePage")) << "the same version is not offered twice";
  Clock::pin(std::nullopt);
}

// The status line and what the page offers, for each state of the updater.
TEST_F(UpdatePagesTest, TheStatusFollowsTheUpdatersState) {
  // An updater with an empty setup: its state comes from preview() alone, so every row can be set
  // up without a feed or a wait.
  WindowsUpdater updater(UpdaterSetup{});
  UpdatePageModel model;
  model.setUpdater(&updater);
  WindowsUpdateRelease same;
  // Differs from the installed 1.1.5+51 only in the build number. Both are shown as 1.1.5, which
  // is the case the status "sameVersion" exists for.
  same.version = QStringLiteral("1.1.5+52");
  WindowsUpdateRelease other;
  other.version = QStringLiteral("1.2.0+60");
  // One state of the updater, with what the model must make of it. The field what only names the
  // row in a failure message.
  struct Row {
    const char* what;
    UpdaterPreview shown;
    bool installing;
    const char* status;
    const char* failure;
    int percent;
    bool canCheck;
  };
  const auto preview = [](QString installed, std::optional<WindowsUpdateRelease> release, bool checked, bool working,
                          bool downloading, double progress, std::optional<QString> error, bool downloadFailed) {
    UpdaterPreview p;
    p.installedVersion = std::move(installed);
    p.release = std::move(release);
    p.checked = checked;
    p.working = working;
    p.downloading = downloading;
    p.progress = progress;
    p.lastError = std::move(error);
    p.downloadFailed = downloadFailed;
    return p;
  };
  const QString v = QStringLiteral("1.1.5+51");
  const QString failed = QStringLiteral("failed");
  // Some rows pin the order of the tests in status(). In "preparing wins" the updater is also
  // working, which alone would give "checking". In "check failed" the updater has checked, yet the
  // error keeps the status from being "upToDate". In "downloading" a progress of 0.424 gives 42
  // percent.
  const Row rows[] = {
      {"version unknown", preview({}, {}, false, true, false, 0, {}, false), false, "reading", "", 0, false},
      {"preparing wins", preview(v, other, true, true, false, 0, {}, false), true, "preparing", "", 0, false},
      {"checking", preview(v, {}, false, true, false, 0, {}, false), false, "checking", "", 0, false},
      {"never checked", preview(v, {}, false, false, false, 0, {}, false), false, "current", "", 0, true},
      {"check failed", preview(v, {}, true, false, false, 0, failed, false), false, "current", "check", 0, true},
      {"up to date", preview(v, {}, true, false, false, 0, {}, false), false, "upToDate", "", 0, true},
      {"same version", preview(v, same, true, false, false, 0, {}, false), false, "sameVersion", "", 0, true},
      {"downloading", preview(v, other, true, true, true, 0.424, {}, false), false, "otherVersion", "", 42, false},
      {"download failed", preview(v, other, true, false, false, 0.3, failed, true), false, "otherVersion", "download",
       30, true},
  };
  for (const Row& row : rows) {
    updater.preview(row.shown);
    model.setInstalling(row.installing);
    EXPECT_EQ(model.status(), QString::fromLatin1(row.status)) << row.what;
    EXPECT_EQ(model.failure(), QString::fromLatin1(row.failure)) << row.what;
    EXPECT_EQ(model.percent(), row.percent) << row.what;
    EXPECT_EQ(model.canCheck(), row.canCheck) << row.what;
    EXPECT_FALSE(model.canInstallNow()) << row.what << ": no launcher, no installing";
    // Putting off depends only on the page's own installing flag, so it stays possible during a
    // check or a download.
    EXPECT_EQ(model.canPutOff(), !row.installing) << row.what;
  }
  model.setInstalling(false);
  // The last row left a failed download on the updater, so failure() would say "download" here if
  // the installation failure were not tested first.
  model.setInstallFailed(true);
  EXPECT_EQ(model.failure(), QStringLiteral("install")) << "an installation failure is told first";
}

// A build without a feed said "Could not check for updates. Check your connection
// and retry." on every opening, on a machine whose connection was fine.
TEST_F(UpdatePagesTest, WithoutAFeedThePageSaysThisBuildChecksNothing) {
  UpdaterSetup setup = loopbackSetup(feed, dir.filePath(QStringLiteral("updates")));
  // An empty address is how a setup says that it has no feed; the rest of the setup stays usable.
  setup.manifestUrl = QUrl();
  s().updates().useSetup(setup);
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  ASSERT_NO_FATAL_FAILURE(openBy("openUpdates", "updatePage"));
  ASSERT_TRUE(settleUntil([&] { return textOf("updateStatus") == QStringLiteral("Current 1.1.5"); }))
      << textOf("updateStatus").toStdString();
  // Leaves time for a check to begin, so that the expectations on what is missing below mean
  // something.
  settle(200);
  EXPECT_TRUE(shown("updateNoFeed"));
  EXPECT_EQ(textOf("updateNoFeed"), QStringLiteral("This build does not check for updates."));
  EXPECT_FALSE(shown("updateFailure"));
  EXPECT_FALSE(shown("checkForUpdates")) << "nothing to check";
  // An empty optional, which is different from a check that began and failed.
  EXPECT_FALSE(s().updates().checkStartedAt()) << "no check began";
}

// Where the system cannot install, the installer would be thrown away and fetched
// again (up to 500 MB) at each start only to show a disabled button: the page tells
// of the release and where to get it, and nothing is downloaded.
TEST_F(UpdatePagesTest, WhereInstallingIsNotAvailableThePageTellsWhereToGetTheRelease) {
  announce(feed, "1.2.0+60", "Faster reports");
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  // Set up by hand instead of with useLoopbackFeed(), because that one installs the recording
  // launcher, which reports that it can install.
  UpdaterSetup setup = loopbackSetup(feed, dir.filePath(QStringLiteral("updates")));
  setup.launcher = std::make_shared<NoInstallLauncher>();
  s().updates().useSetup(setup);
  ASSERT_NO_FATAL_FAILURE(openBy("openUpdates", "updatePage"));
  ASSERT_TRUE(settleUntil([&] { return textOf("updateStatus") == QStringLiteral("Current 1.1.5. Version 1.2.0 is available."); }))
      << textOf("updateStatus").toStdString();
  settle(300);
  EXPECT_EQ(textOf("updateNotes"), QStringLiteral("Faster reports"));
  EXPECT_TRUE(shown("updateAddress"));
  // The address shown is that of the installer itself, as the feed's manifest gives it.
  EXPECT_EQ(textOf("updateAddress"), feed.url("/setup.exe").toString());
  EXPECT_FALSE(shown("installNow")) << "no button that cannot work";
  EXPECT_FALSE(shown("updateFailure"));

  ASSERT_NO_FATAL_FAILURE(clickNamed("checkForUpdates"));
  // One request came from opening the page and the second comes from the click. Waiting for the
  // updater to be idle as well means that a download following the check would have been counted
  // by now.
  ASSERT_TRUE(settleUntil([&] { return feed.manifestRequests() == 2 && !s().updates().working(); }, 10000));
  settle(200);
  EXPECT_EQ(feed.installerRequests(), 0);
  EXPECT_FALSE(s().updates().hasDownload());
}

// Drives a host of its own with an updater of its own, so each condition can be set by hand and
// openPage is counted instead of opening a page.
class UpdateHostTest : public UpdatePagesTest {
 protected:
  void SetUp() override {
    UpdatePagesTest::SetUp();
    UpdaterSetup setup = loopbackSetup(feed, dir.filePath(QStringLiteral("host-updates")));
    setup.launcher = launcher;
    updater = std::make_unique<WindowsUpdater>(setup);
    host.setUpdater(updater.get());
    // The lambda uses the fixture without a context object. The connection ends with the host,
    // which is a member of the same fixture.
    QObject::connect(&host, &UpdateHost::openPage, [this] { ++opened; });
  }
  void TearDown() override {
    // Done here so that the clock runs again even when a failed assertion ended the test early.
    Clock::pin(std::nullopt);
    UpdatePagesTest::TearDown();
  }
  // Returns false when the time runs out, so callers assert on it.
  bool idle() { return settleUntil([&] { return !updater->working(); }, 10000); }

  std::unique_ptr<WindowsUpdater> updater;
  // Declared after the updater and so destroyed before it, which lets the host end its waiting
  // steps while the updater still exists.
  UpdateHost host;
  int opened = 0;
};

TEST_F(UpdateHostTest, TheHostOpensThePageOncePerVersionOnlyInTheForegroundAndOnTop) {
  announce(feed, "1.2.0+60");
  host.start();
  // Sent before the event loop runs again, so the prompt cannot have opened yet. Being hidden
  // holds back only the prompt: the check and the download go on, as the next line needs.
  host.lifecycleChanged(Qt::ApplicationHidden);
  ASSERT_TRUE(settleUntil([&] { return updater->hasDownload(); }, 10000));
  settle(100);
  EXPECT_EQ(opened, 0) << "not while in the background";

  // promptNow() gives up while another page is on top and does not record the version. That is why
  // the same release can still be offered when the main screen is back.
  host.setMainOnTop(false);
  host.lifecycleChanged(Qt::ApplicationActive);
  settle(100);
  EXPECT_EQ(opened, 0) << "not over another page";
  host.setMainOnTop(true);
  settle(100);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(host.promptOpen());

  // Plays the frame's part on closing the page. With promptOpen cleared, only the remembered
  // version can stop a second offer.
  host.setPromptOpen(false);
  host.lifecycleChanged(Qt::ApplicationHidden);
  host.lifecycleChanged(Qt::ApplicationActive);
  settle(100);
  EXPECT_EQ(opened, 1) << "closed once, not offered again for the same version";

  announce(feed, "1.3.0+70");
  // Called directly, as the timer does, so the one-hour limit of lifecycleChanged() plays no part.
  runToEnd(host.checkAndDownload());
  settle(100);
  EXPECT_EQ(opened, 2) << "a newer version opens it again";
  // checkAndDownload() does not wait for the download it starts, so the test lets it end before
  // the fixture is taken down.
  ASSERT_TRUE(idle());
}

TEST_F(UpdateHostTest, WhereInstallingIsNotAvailableTheHostTellsOfTheReleaseAndDownloadsNothing) {
  UpdaterSetup setup = loopbackSetup(feed, dir.filePath(QStringLiteral("host-updates")));
  setup.launcher = std::make_shared<NoInstallLauncher>();
  // Replaces the setup before start(), so the first check already runs with a launcher that cannot
  // install.
  updater->useSetup(setup);
  announce(feed, "1.2.0+60");
  host.start();
  // The prompt needs a release, not a finished download, so it opens here although no installer is
  // ever fetched.
  ASSERT_TRUE(settleUntil([&] { return opened == 1; }, 10000)) << "the page still tells of it";
  ASSERT_TRUE(idle());
  settle(200);
  EXPECT_EQ(feed.installerRequests(), 0);
  EXPECT_FALSE(updater->hasDownload());
}

TEST_F(UpdateHostTest, ReturningChecksAgainOnlyAnHourAfterTheLastCheckBegan) {
  announce(feed, "1.1.5+51");
  const TimePoint began = Clock::now();
  // Pinned before start(), so the check is recorded as begun at exactly this time and the limit
  // can be tested to the minute.
  Clock::pin(began);
  host.start();
  ASSERT_TRUE(idle());
  ASSERT_EQ(feed.manifestRequests(), 1);
  struct Row {
    std::chrono::minutes after;
    int requests;
  };
  // The two rows sit on either side of the limit. At 59 minutes no check is made, so the start
  // time stays as it was; at 60 the difference equals the limit, which counts as due, and the feed
  // sees its second request.
  for (const Row& row : {Row{59min, 1}, Row{60min, 2}}) {
    Clock::pin(began + row.after);
    host.lifecycleChanged(Qt::ApplicationHidden);
    host.lifecycleChanged(Qt::ApplicationActive);
    ASSERT_TRUE(idle());
    EXPECT_EQ(feed.manifestRequests(), row.requests) << row.after.count() << " minutes";
  }
}

}  // namespace
}  // namespace voma::tests
