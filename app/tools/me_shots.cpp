/*
 * Draws the pages of the personal area, with the app lock, payees and updater put into a chosen
 * state beforehand. Lock and payees are set before the state is attached and the frame shown; the
 * page is then opened through the shell's navigator, and flags that live in the page itself are
 * set last. Real flows are used where possible, but their outside calls are replaced: enabling the
 * lock gets a prepared answer, and the updater gets a launcher that starts nothing. The sample
 * state is changed in place, so lock, payees and updater can carry over between screens.
 */
#include "tools/me_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>
#include <filesystem>

#include "features/me/app_lock_enable_flow.h"
#include "features/shell/voma_scope.h"
#include "hardware_key_channel.h"
#include "software_hardware_key.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/profile/app_lock.h"
#include "state/update/update_launcher.h"
#include "state/update/windows_updater.h"
#include "tools/shot_steps.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/platform/hardware_auth.h"

namespace voma::shots {
namespace {

// Opens a page of the features/me folder by evaluating a call in the shell's own context, where
// navigator is known. Without a shell nothing happens.
void openMePage(QQuickView& view, const QString& file, const QString& properties = QStringLiteral("{ canGoBack: true }")) {
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  if (!shell) return;
  QQmlExpression open(qmlContext(shell), shell,
                      QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/me/%1'), %2)")
                          .arg(file, properties));
  open.evaluate();
  // A misspelled file or property text shows up here as a warning, not as a failure of the
  // program; the shot then goes on without the page.
  if (open.hasError()) qWarning().noquote() << "voma shots:" << open.error().toString();
  settleShot(600);
}

void invokeOn(QQuickView& view, const char* name, const char* method) {
  // A missing item is passed over, but the wait below still runs.
  if (QObject* item = view.rootObject()->findChild<QObject*>(QString::fromLatin1(name)))
    QMetaObject::invokeMethod(item, method);
  settleShot(300);
}

// The enabling page with its state's answer given: a failure, or a code.
void enableWith(QQuickView& view, AppLockEnableResult answer, bool reveal) {
  openMePage(view, QStringLiteral("AppLockEnablePage.qml"));
  auto* flow = view.rootObject()->findChild<AppLockEnableFlow*>(QStringLiteral("appLockEnableFlow"));
  if (!flow) return;
  EnableCalls calls;
  // The answer is captured by copy and returned at once, so the flow takes its usual path through
  // verify without asking the system for anything.
  calls.enable = [answer]() -> QCoro::Task<AppLockEnableResult> { co_return answer; };
  // Does nothing, so enabling in a shot leaves the window's screen protection alone.
  calls.secureScreen = [](bool) -> QCoro::Task<void> { co_return; };
  calls.setScreenshotListener = [](std::function<void()>) {};
  // Calls and tick must be in place before verify, which starts the flow. At 60000 ms the tick is
  // far longer than the two waits of 200 that follow.
  flow->setCalls(calls);
  flow->setTickMs(60000);
  flow->verify();
  settleShot(200);
  // Revealing comes after the first wait, when the flow has had time to take in the code. Without
  // it the same code stays masked.
  if (reveal) flow->reveal();
  settleShot(200);
}

void setSamplePayees(AppState& state, bool any) {
  // The list is rebuilt from nothing, so repeated screens neither double the payees nor leave them
  // behind for the empty page.
  state.reimbursePayees.clear();
  if (any) {
    ReimbursePayee first;
    first.id = "payee-1";
    first.institution = "China Merchants Bank";
    first.name = "Ann Lee";
    first.account = "6214 8301 0002 2345";
    first.note = "Salary card";
    ReimbursePayee second;
    // This payee has no account and no note, so the list also shows an entry with those fields
    // left out.
    second.id = "payee-2";
    second.institution = "Alipay";
    second.name = "李雷";
    state.reimbursePayees = {first, second};
  }
  state.notifyListeners();
}

// The sample state's lock on, with the software stand-in of the hardware key.
void turnLockOn(AppState& state) {
  // The key file has to last as long as the lock that uses it, beyond this call, hence a static
  // folder.
  static QTemporaryDir keys;
  // The channel is installed before the lock is enabled, because enabling may already need the
  // key. A repeated call installs a new object on the same path and skips enabling when the lock
  // is on.
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(
      std::filesystem::path(QDir(keys.path()).filePath(QStringLiteral("key")).toStdString())));
  if (!state.appLock().on) (void)QCoro::waitFor(state.appLock().enable());
  // Between renders the hidden window may have locked it after the grace time.
  if (state.isLocked()) (void)QCoro::waitFor(state.appLock().unlock());
}

WindowsUpdateRelease sampleRelease(const char* version) {
  WindowsUpdateRelease release;
  release.version = QString::fromLatin1(version);
  release.sha256 = QString(64, QLatin1Char('0'));
  release.notes = QStringLiteral("Reports load faster on large books.\nThe entry sheet keeps its place after a sync.");
  release.url = QUrl(QStringLiteral("https://updates.invalid/voma-setup.exe"));
  release.size = 80'000'000;
  return release;
}

// A system that installs updates, as the Windows program does; nothing is started.
struct ShownLauncher : UpdateLauncher {
  bool canInstall() const override { return true; }
  void start(const QString&, const QStringList&) override {}
  void endProcess() override {}
};

// The update page over an updater shown in one state, and the page's own flags.
// The page is drawn as a build with a feed on a system that installs shows it.
void showUpdatePage(QQuickView& view, AppState& state, MeScreen screen) {
  UpdaterSetup drawn;
  drawn.manifestUrl = QUrl(QStringLiteral("https://updates.invalid/updates/windows/latest.json"));
  drawn.launcher = std::make_shared<ShownLauncher>();
  // Refused while an earlier screen shows the updater working; it is the same setup.
  state.updates().useSetup(drawn);
  UpdaterPreview shown;
  shown.installedVersion = QStringLiteral("1.1.5+51");
  shown.checked = true;
  // Checking, being up to date and a failed check are the states with no release to show; the
  // other update screens get one.
  const bool withRelease = screen != MeScreen::updateChecking && screen != MeScreen::updateUpToDate &&
                           screen != MeScreen::updateCheckFailed;
  // Against the installed 1.1.5+51, the release 1.1.5+52 differs just in the number after the plus
  // sign, while 1.2.0+60 has a new version as well.
  if (withRelease) shown.release = sampleRelease(screen == MeScreen::updateSameVersion ? "1.1.5+52" : "1.2.0+60");
  shown.working = screen == MeScreen::updateChecking || screen == MeScreen::updateDownloading;
  shown.downloading = screen == MeScreen::updateDownloading;
  // A running download stands at 0.424 and other screens with a release at 1.0, except that the
  // failed download is set back to 0.3 below. Without a release it is 0.
  shown.progress = screen == MeScreen::updateDownloading ? 0.424 : (withRelease ? 1.0 : 0.0);
  // Installing needs a finished download, so the preparing and failed-install screens count as
  // downloaded too.
  shown.downloaded = screen == MeScreen::updateDownloaded || screen == MeScreen::updateInstallFailed ||
                     screen == MeScreen::updatePreparing || screen == MeScreen::updateSameVersion;
  if (screen == MeScreen::updateCheckFailed) shown.lastError = QStringLiteral("Update server returned 503");
  if (screen == MeScreen::updateDownloadFailed) {
    shown.lastError = QStringLiteral("Update download incomplete");
    shown.downloadFailed = true;
    shown.progress = 0.3;
  }
  // The updater gets its state before the page opens, so the page is built from it.
  state.updates().preview(shown);
  openMePage(view, QStringLiteral("WindowsUpdatePage.qml"));
  if (QObject* model = view.rootObject()->findChild<QObject*>(QStringLiteral("updatePageModel"))) {
    // These two flags belong to the page's model and not to the updater, so they can be set once
    // the page exists. Both are written each time, and at most one is true.
    model->setProperty("installFailed", screen == MeScreen::updateInstallFailed);
    model->setProperty("installing", screen == MeScreen::updatePreparing);
  }
  settleShot(300);
}

}  // namespace

std::function<void(QQuickView&)> meScreen(std::function<AppState*()> sampleState, MeScreen screen) {
  return [sampleState, screen](QQuickView& view) {
    AppState& state = *sampleState();
    // The lock is turned on, and unlocked if need be, before the frame is shown; otherwise the
    // lock could cover the settings page.
    if (screen == MeScreen::securityOn || screen == MeScreen::graceDialog) turnLockOn(state);
    // Called for every screen: those that do not show payees get an empty list.
    setSamplePayees(state, screen == MeScreen::payees || screen == MeScreen::payeeEdit);
    VomaScope::attach(&state);
    showAppFrame(view);
    settleShot(300);
    switch (screen) {
      case MeScreen::securityOff:
      case MeScreen::securityOn:
        openMePage(view, QStringLiteral("AppLockSettingsPage.qml"));
        break;
      case MeScreen::graceDialog:
        openMePage(view, QStringLiteral("AppLockSettingsPage.qml"));
        invokeOn(view, "appLockSettingsPage", "pickGrace");
        break;
      case MeScreen::enableReady:
        openMePage(view, QStringLiteral("AppLockEnablePage.qml"));
        break;
      case MeScreen::enableFailed:
        // No code and a blocked result lead the flow to its failure view; the two cases below give
        // a code with an ok result instead.
        enableWith(view, {std::nullopt, HardwareAuth::blocked}, false);
        break;
      case MeScreen::codeMasked:
        enableWith(view, {std::string("K7QM-2HXD-9TRB-PW4N-LC8Z-FJ3V-MY6S-E5GA"), HardwareAuth::ok}, false);
        break;
      case MeScreen::codeRevealed:
        enableWith(view, {std::string("K7QM-2HXD-9TRB-PW4N-LC8Z-FJ3V-MY6S-E5GA"), HardwareAuth::ok}, true);
        break;
      case MeScreen::about:
        openMePage(view, QStringLiteral("AboutPage.qml"));
        break;
      case MeScreen::licences:
        openMePage(view, QStringLiteral("LicencesPage.qml"));
        break;
      case MeScreen::legal:
        openMePage(view, QStringLiteral("LegalDocumentPage.qml"));
        break;
      // Both cases open the same page; the difference comes from the payee list set above.
      case MeScreen::payeesEmpty:
      case MeScreen::payees:
        openMePage(view, QStringLiteral("ReimbursePayeesPage.qml"));
        break;
      case MeScreen::updateChecking:
      case MeScreen::updateUpToDate:
      case MeScreen::updateCheckFailed:
      case MeScreen::updateAvailable:
      case MeScreen::updateSameVersion:
      case MeScreen::updateDownloading:
      case MeScreen::updateDownloaded:
      case MeScreen::updateDownloadFailed:
      case MeScreen::updateInstallFailed:
      case MeScreen::updatePreparing:
        showUpdatePage(view, state, screen);
        break;
      case MeScreen::payeeEdit:
        // The id must match the first payee made in setSamplePayees, or the page would have no
        // entry to edit.
        openMePage(view, QStringLiteral("ReimbursePayeeEditPage.qml"), QStringLiteral("{ canGoBack: true, payeeId: 'payee-1' }"));
        break;
    }
  };
}

}  // namespace voma::shots
