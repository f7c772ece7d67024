#pragma once
// The application's self-update: asks the update feed for the newest release,
// downloads its installer into the "updates" folder with size and digest checks,
// and on the user's word saves pending writes, starts the installer and ends the
// process. One object whose fields the update page and the update host read;
// `changed` follows every change they show. Checks, downloads and installing
// never overlap: a call while one runs returns at once.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "domain/common/clock.h"
#include "domain/common/lifetime.h"
#include "domain/common/one_thread_pool.h"
#include "domain/update/update_http.h"
#include "domain/update/update_release.h"
#include "state/pending.h"

class QTimer;

namespace voma {

class UpdateLauncher;

// Where the updater looks and what it calls; each field has its real value in
// `UpdaterSetup::forThisProgram`, and tests point them at their own feed.
struct UpdaterSetup {
  QUrl manifestUrl;
  QString folder;  // the "updates" folder of the application-support folder
  UpdateHttpOptions manifestHttp;
  UpdateHttpOptions installerHttp;
  // The running program's version and build, "1.1.5+51"; empty when unknown.
  std::function<QString()> versionText;
  std::shared_ptr<UpdateLauncher> launcher;
  // Completes once every pending write of the application is saved.
  std::function<Pending()> flushPendingWrites;

  static UpdaterSetup forThisProgram(std::function<Pending()> flushPendingWrites);
};

// What the pages show of an updater, set without any feed: the shots program
// draws the update page in each of its states with it.
struct UpdaterPreview {
  std::optional<WindowsUpdateRelease> release;
  QString installedVersion;
  bool checked = false;
  bool working = false;
  bool downloading = false;
  double progress = 0;
  bool downloaded = false;
  std::optional<QString> lastError;
  bool downloadFailed = false;
};

class WindowsUpdater : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasRelease READ hasRelease NOTIFY changed)
  Q_PROPERTY(QString releaseVersion READ releaseVersion NOTIFY changed)
  Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
  Q_PROPERTY(QString releaseAddress READ releaseAddress NOTIFY changed)
  Q_PROPERTY(bool hasDownload READ hasDownload NOTIFY changed)
  Q_PROPERTY(bool working READ working NOTIFY changed)
  Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
  Q_PROPERTY(bool downloadFailed READ downloadFailed NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
  Q_PROPERTY(bool hasChecked READ hasChecked NOTIFY changed)
  Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
  Q_PROPERTY(bool canInstall READ canInstall NOTIFY changed)
  Q_PROPERTY(bool hasFeed READ hasFeed NOTIFY changed)

 public:
  static constexpr const char* kInstallerArguments[] = {"/SILENT", "/NORESTART", "/RESTARTVOMA=1"};

  explicit WindowsUpdater(UpdaterSetup setup, QObject* parent = nullptr);
  ~WindowsUpdater() override;

  // Points the updater at another feed, folder or launcher; only while idle.
  void useSetup(UpdaterSetup setup);

  const std::optional<WindowsUpdateRelease>& release() const { return release_; }
  const QString& downloadedFile() const { return downloadedFile_; }
  bool hasRelease() const { return release_.has_value(); }
  QString releaseVersion() const { return release_ ? release_->version : QString(); }
  QString releaseNotes() const { return release_ ? release_->notes : QString(); }
  // Where the release's installer is offered, for a system that cannot install it.
  QString releaseAddress() const { return release_ ? release_->url.toString() : QString(); }
  bool hasDownload() const { return !downloadedFile_.isEmpty(); }
  bool working() const { return working_; }
  bool downloading() const { return downloading_; }
  bool downloadFailed() const { return downloadFailed_; }
  double progress() const { return progress_; }
  // The last failure's text, for diagnostics only: the pages show fixed messages.
  const std::optional<QString>& lastError() const { return lastError_; }
  bool hasError() const { return lastError_.has_value(); }
  bool hasChecked() const { return lastCheckedAt_.has_value(); }
  std::optional<TimePoint> checkStartedAt() const { return checkStartedAt_; }
  QString installedVersion() const { return installedVersion_; }
  bool canInstall() const;
  // A build without an update feed checks nothing.
  bool hasFeed() const { return !setup_.manifestUrl.isEmpty(); }

  // The release version the user has been shown, so it is offered once per run.
  const QString& promptedVersion() const { return promptedVersion_; }
  void setPromptedVersion(const QString& version) { promptedVersion_ = version; }

  // Reads the running version once it is known; a failed read is tried again next time.
  void loadInstalledVersion();
  // Never fail: a failure sets lastError (and downloadFailed for a download).
  // Without a feed a check does nothing; where this system cannot install, a
  // download does nothing either: an installer that cannot run is not fetched.
  QCoro::Task<> check();
  QCoro::Task<> download();
  // Does not come back when the installer started (the process ends); throws the
  // failure of a step otherwise. A changed cached installer is forgotten.
  QCoro::Task<> installAndRestart();

  void preview(const UpdaterPreview& shown);

  // Same release (version, digest and address): the downloaded file stays.
  void acceptRelease(std::optional<WindowsUpdateRelease> release);

 signals:
  void changed();

 private:
  QCoro::Task<> checkSteps();
  QCoro::Task<> downloadSteps();
  QCoro::Task<> installSteps(WindowsUpdateRelease release, QString installer);
  void showProgress();

  UpdaterSetup setup_;
  std::optional<WindowsUpdateRelease> release_;
  QString downloadedFile_;
  bool working_ = false;
  bool downloading_ = false;
  bool downloadFailed_ = false;
  double progress_ = 0;
  std::optional<QString> lastError_;
  QString installedVersion_;
  QString promptedVersion_;
  std::optional<TimePoint> lastCheckedAt_;
  std::optional<TimePoint> checkStartedAt_;
  std::shared_ptr<UpdateTransfer> transfer_;
  QTimer* progressTimer_;
  // The network and file work, one piece at a time, off the UI thread.
  OneThreadPool worker_;
  Lifetime lifetime_;
};

}  // namespace voma
