/*
 * Turns the updater's state into the words, numbers and flags the page binds to, and runs the
 * page's actions as coroutines. The getters hold no copies: each reads the updater when asked, and
 * a single changed signal refreshes them all. open(), check() and installNow() start their steps
 * through runQuietly, so failures reach the page only through the updater or installFailed.
 */
#include "features/me/update_page_model.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <cmath>

#include "domain/update/app_version.h"
#include "features/me/update_work.h"

namespace voma {
namespace {

// Drops the build number for display: 1.1.5+51 becomes 1.1.5.
QString shown(const QString& version) { return QString::fromStdString(displayAppVersion(version.toStdString())); }

}  // namespace

UpdatePageModel::UpdatePageModel(QObject* parent) : QObject(parent) {}

UpdatePageModel::~UpdatePageModel() {
  lifetime_.end();
  disconnect(following_);
}

void UpdatePageModel::setUpdater(WindowsUpdater* updater) {
  if (updater_ == updater) return;
  // The old updater may live on, and its changes must no longer reach this model.
  disconnect(following_);
  updater_ = updater;
  if (updater_) {
    following_ = connect(updater_, &WindowsUpdater::changed, this, [this] {
      rememberRelease();
      emit changed();
    });
  }
  emit changed();
}

void UpdatePageModel::setInstalling(bool on) {
  if (installing_ == on) return;
  installing_ = on;
  emit changed();
}

void UpdatePageModel::setInstallFailed(bool on) {
  if (installFailed_ == on) return;
  installFailed_ = on;
  emit changed();
}

void UpdatePageModel::rememberRelease() {
  // The host does not open the page again for a release the user has seen here.
  if (updater_ && updater_->hasRelease()) updater_->setPromptedVersion(updater_->releaseVersion());
}

QString UpdatePageModel::status() const {
  if (!updater_ || updater_->installedVersion().isEmpty()) return QStringLiteral("reading");
  if (installing_) return QStringLiteral("preparing");
  // working() is also true during a download, which is excluded here so that the page goes on to
  // name the release being fetched.
  if (updater_->working() && !updater_->downloading()) return QStringLiteral("checking");
  if (!updater_->hasRelease()) {
    return updater_->hasError() || !updater_->hasChecked() ? QStringLiteral("current") : QStringLiteral("upToDate");
  }
  // Compares the texts as shown, so 1.1.5+51 and 1.1.5+52 count as the same version although the
  // release is a newer build.
  return releaseShown() == installedShown() ? QStringLiteral("sameVersion") : QStringLiteral("otherVersion");
}

QString UpdatePageModel::installedShown() const { return updater_ ? shown(updater_->installedVersion()) : QString(); }

QString UpdatePageModel::releaseShown() const { return updater_ ? shown(updater_->releaseVersion()) : QString(); }

int UpdatePageModel::percent() const {
  // std::lround rounds halves away from zero.
  return updater_ ? int(std::lround(updater_->progress() * 100)) : 0;
}

QString UpdatePageModel::failure() const {
  if (installFailed_) return QStringLiteral("install");
  if (!updater_ || !updater_->hasError()) return QString();
  return updater_->downloadFailed() ? QStringLiteral("download") : QStringLiteral("check");
}

bool UpdatePageModel::canInstallNow() const {
  return updater_ && !updater_->working() && !installing_ && updater_->canInstall();
}

bool UpdatePageModel::canCheck() const { return updater_ && !updater_->working() && !installing_; }

void UpdatePageModel::open() {
  if (!updater_) setUpdater(sharedUpdater());
  if (!updater_) return;
  rememberRelease();
  runQuietly(openSteps(), this);
}

QCoro::Task<> UpdatePageModel::openSteps() {
  const LifeWatch alive = lifetime_.watch();
  // After the first frame, as the page appears.
  QTimer later;
  // The timer lives in the coroutine's frame, so it lasts through the wait and goes away with the
  // steps.
  later.setSingleShot(true);
  later.start(0);
  co_await later;
  alive.check();
  if (!updater_) co_return;
  updater_->loadInstalledVersion();
  if (checkOnOpen_) co_await checkSteps();
}

void UpdatePageModel::check() { runQuietly(checkSteps(), this); }

QCoro::Task<> UpdatePageModel::checkSteps() {
  const LifeWatch alive = lifetime_.watch();
  QPointer<WindowsUpdater> updater = updater_;
  if (!updater) co_return;
  co_await updater->check();
  alive.check();
  // download() is called whether or not installing is possible here; the updater decides what to
  // fetch.
  if (updater && !updater->hasError() && updater->hasRelease() && !updater->hasDownload()) co_await updater->download();
}

void UpdatePageModel::installNow() { runQuietly(installSteps(), this); }

QCoro::Task<> UpdatePageModel::installSteps() {
  const LifeWatch alive = lifetime_.watch();
  QPointer<WindowsUpdater> updater = updater_;
  if (!updater) co_return;
  setInstalling(true);
  // Clears the failure of an earlier try, so the page does not show it while the new one is
  // prepared.
  setInstallFailed(false);
  bool failed = false;
  try {
    // A failed download does not fail the installation: the page shows it.
    if (!updater->hasDownload()) co_await updater->download();
    alive.check();
    if (updater && updater->hasDownload()) co_await updater->installAndRestart();
  } catch (const std::exception&) {
    failed = true;
  }
  // Tested again outside the try block, because the steps may have been waiting when the model
  // went away, and the setters below touch its members.
  alive.check();
  if (failed) setInstallFailed(true);
  setInstalling(false);
}

}  // namespace voma
