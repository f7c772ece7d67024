/*
 * Runs the update as three coroutines on the owner's thread: a check fetches and parses the
 * manifest, a download fetches the installer of the accepted release, and an install verifies that
 * file, flushes pending writes and hands over to the launcher. Blocking network and file work goes
 * to the single worker, which gets copies or shared pointers rather than the updater itself. The
 * working_ flag is set before the first wait and keeps the three apart. After each wait the
 * lifetime is checked before members are touched, because the updater may have been destroyed
 * meanwhile.
 */
#include "state/update/windows_updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include "domain/common/json.h"
#include "domain/update/app_version.h"
#include "domain/update/update_failure.h"
#include "state/update/installer_file.h"
#include "state/update/update_launcher.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

constexpr auto kProgressEvery = 100ms;

// "1.1.5+51" with the build as the part after the "+"; none when either is missing.
std::optional<QString> runningVersion(const QString& text) {
  const QString shown = QString::fromStdString(displayAppVersion(text.toStdString())).trimmed();
  const QString build = text.section(QLatin1Char('+'), 1).trimmed();
  const QString version = shown + QLatin1Char('+') + build;
  if (!isAppVersion(version.toStdString())) return std::nullopt;
  return version;
}

// Decoding serves only to reject invalid UTF-8 with a clear text; the parser then reads the
// original bytes. Malformed JSON throws from the parser, and check() turns that into lastError_
// like the other failures.
Json manifestJson(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(body);
  if (decoder.hasError()) throw UpdateFailure("Update manifest is not valid UTF-8");
  Json parsed = Json::parse(body.constData(), body.constData() + body.size());
  if (!parsed.is_object()) throw UpdateFailure("Update manifest is not a JSON object");
  return parsed;
}

QString failureText(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

}  // namespace

UpdaterSetup UpdaterSetup::forThisProgram(std::function<Pending()> flushPendingWrites) {
  UpdaterSetup setup;
  const QString feed = QStringLiteral(VOMA_UPDATE_FEED);
  // The path starts with a slash, so it replaces whatever path the feed has and keeps only its
  // scheme and host. With an empty feed manifestUrl stays empty, hasFeed() is false and check()
  // returns at once.
  if (!feed.isEmpty()) setup.manifestUrl = QUrl(feed).resolved(QUrl(QStringLiteral("/updates/windows/latest.json")));
  setup.folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("updates"));
  setup.installerHttp.idleLimit = 60s;
  setup.versionText = [] { return QCoreApplication::applicationVersion(); };
  setup.launcher = platformUpdateLauncher();
  setup.flushPendingWrites = std::move(flushPendingWrites);
  return setup;
}

WindowsUpdater::WindowsUpdater(UpdaterSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), progressTimer_(new QTimer(this)) {
  progressTimer_->setInterval(kProgressEvery);
  connect(progressTimer_, &QTimer::timeout, this, &WindowsUpdater::showProgress);
}

WindowsUpdater::~WindowsUpdater() {
  // The order matters: waiting coroutines must first see that the object is ending, and the
  // running transfer must be told to cancel before the wait, or closing could last as long as the
  // transfer.
  lifetime_.end();
  if (transfer_) transfer_->cancelled = true;
  worker_.waitForDone();
}

void WindowsUpdater::useSetup(UpdaterSetup setup) {
  if (working_) return;
  setup_ = std::move(setup);
  emit changed();
}

bool WindowsUpdater::canInstall() const { return setup_.launcher && setup_.launcher->canInstall(); }

void WindowsUpdater::loadInstalledVersion() {
  if (!installedVersion_.isEmpty() || !setup_.versionText) return;
  const std::optional<QString> version = runningVersion(setup_.versionText());
  if (!version) return;
  installedVersion_ = *version;
  emit changed();
}

void WindowsUpdater::preview(const UpdaterPreview& shown) {
  release_ = shown.release;
  installedVersion_ = shown.installedVersion;
  lastCheckedAt_ = shown.checked ? std::optional<TimePoint>(Clock::now()) : std::nullopt;
  working_ = shown.working;
  downloading_ = shown.downloading;
  progress_ = shown.progress;
  // A preview that claims a downloaded file must also carry a release, because the file's path is
  // built from it.
  downloadedFile_ = shown.downloaded ? installerPath(setup_.folder, *release_) : QString();
  lastError_ = shown.lastError;
  downloadFailed_ = shown.downloadFailed;
  if (release_) promptedVersion_ = release_->version;
  emit changed();
}

// Two absent releases count as the same, and one present against one absent as different. A
// different installer drops the downloaded file, so an old file is never paired with a new
// release. The release is replaced even when the installer is the same, which lets changed notes
// through. No signal is sent from here; check() emits after it.
void WindowsUpdater::acceptRelease(std::optional<WindowsUpdateRelease> release) {
  const bool same = release_ && release ? release_->sameInstaller(*release) : release_.has_value() == release.has_value();
  if (!same) {
    downloadedFile_.clear();
    progress_ = 0;
  }
  release_ = std::move(release);
}

QCoro::Task<> WindowsUpdater::check() {
  if (working_ || !hasFeed()) co_return;
  working_ = true;
  checkStartedAt_ = Clock::now();
  lastError_.reset();
  downloadFailed_ = false;
  emit changed();
  const LifeWatch alive = lifetime_.watch();
  try {
    co_await checkSteps();
  } catch (const std::exception& failure) {
    alive.check();
    lastError_ = failureText(failure);
  }
  alive.check();
  working_ = false;
  emit changed();
}

QCoro::Task<> WindowsUpdater::checkSteps() {
  const LifeWatch alive = lifetime_.watch();
  // A fresh transfer for each run starts with its own byte count and cancel flag. It is shared
  // with the job, so it stays valid there even if the member is replaced.
  transfer_ = std::make_shared<UpdateTransfer>();
  auto body = std::make_shared<QByteArray>();
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<> reading =
      runOnPool(worker_, [url = setup_.manifestUrl, options = setup_.manifestHttp, transfer = transfer_, body] {
        *body = readUpdateManifest(url, options, *transfer);
      });
  co_await std::move(reading);
  alive.check();
  std::optional<WindowsUpdateRelease> found = WindowsUpdateRelease::parse(manifestJson(*body), setup_.manifestUrl);
  loadInstalledVersion();
  if (installedVersion_.isEmpty()) throw UpdateFailure("Could not read installed version");
  // Only a strictly newer release is offered.
  if (compareAppVersions(found->version.toStdString(), installedVersion_.toStdString()) != 1) found.reset();
  acceptRelease(std::move(found));
  lastCheckedAt_ = Clock::now();
}

QCoro::Task<> WindowsUpdater::download() {
  if (!release_ || working_ || !canInstall()) co_return;
  working_ = true;
  downloading_ = true;
  progress_ = 0;
  lastError_.reset();
  downloadFailed_ = false;
  emit changed();
  const LifeWatch alive = lifetime_.watch();
  try {
    co_await downloadSteps();
  } catch (const std::exception& failure) {
    alive.check();
    lastError_ = failureText(failure);
    downloadFailed_ = true;
  }
  alive.check();
  progressTimer_->stop();
  working_ = false;
  downloading_ = false;
  emit changed();
}

QCoro::Task<> WindowsUpdater::downloadSteps() {
  const LifeWatch alive = lifetime_.watch();
  transfer_ = std::make_shared<UpdateTransfer>();
  progressTimer_->start();
  auto installer = std::make_shared<QString>();
  QCoro::Task<> receiving = runOnPool(worker_, [release = *release_, folder = setup_.folder,
                                                options = setup_.installerHttp, transfer = transfer_, installer] {
    *installer = downloadInstaller(release, folder, options, *transfer);
  });
  co_await std::move(receiving);
  alive.check();
  // The timer may lag by up to one interval, so the last byte count is shown here before the file
  // is announced.
  showProgress();
  downloadedFile_ = *installer;
}

void WindowsUpdater::showProgress() {
  if (!transfer_ || !release_ || release_->size <= 0) return;
  // 25 of 100 bytes received gives 0.25. A size of zero or less returned above, which avoids a
  // division by zero, and an unchanged value sends no signal.
  const double now = double(transfer_->received) / double(release_->size);
  if (now == progress_) return;
  progress_ = now;
  emit changed();
}

QCoro::Task<> WindowsUpdater::installAndRestart() {
  if (downloadedFile_.isEmpty() || !release_ || working_) co_return;
  working_ = true;
  emit changed();
  const LifeWatch alive = lifetime_.watch();
  try {
    // Release and path are passed by value, because installSteps may clear downloadedFile_ while
    // it still needs them. On success working_ stays true, so no other step can begin before the
    // process ends.
    QCoro::Task<> installing = installSteps(*release_, downloadedFile_);
    co_await std::move(installing);
  } catch (const std::exception&) {
    alive.check();
    working_ = false;
    emit changed();
    throw;
  }
}

QCoro::Task<> WindowsUpdater::installSteps(WindowsUpdateRelease release, QString installer) {
  const LifeWatch alive = lifetime_.watch();
  // Held open from the check to the start, so the file checked is the file started.
  auto held = std::make_shared<QFile>(installer);
  // The first pass opens the file and the second reuses the same handle. The job owns a share of
  // the file and a copy of the release, so it needs nothing from the updater.
  auto verify = [held, release] {
    if (!held->isOpen() && !held->open(QIODevice::ReadOnly)) throw UpdateFailure("Cached update checksum mismatch");
    verifyInstaller(*held, release);
  };
  try {
    QCoro::Task<> checking = runOnPool(worker_, verify);
    co_await std::move(checking);
  } catch (const UpdateFailure&) {
    // Only an UpdateFailure forgets the cached file, so the user has to download it again; other
    // exceptions leave it available for another try.
    alive.check();
    downloadedFile_.clear();
    throw;
  }
  alive.check();
  // An exception from the flush leaves this coroutine before the launcher is reached, so the
  // application keeps running with its unsaved writes.
  if (setup_.flushPendingWrites) {
    const Pending flushing = setup_.flushPendingWrites();
    co_await flushing;
  }
  alive.check();
  // Checked once more right before the start: the flush may have taken a while.
  try {
    QCoro::Task<> checkingAgain = runOnPool(worker_, verify);
    co_await std::move(checkingAgain);
  } catch (const UpdateFailure&) {
    alive.check();
    downloadedFile_.clear();
    throw;
  }
  alive.check();
  if (!setup_.launcher) throw UpdateFailure("Installing updates is not available on this system");
  QStringList arguments;
  for (const char* argument : kInstallerArguments) arguments << QString::fromLatin1(argument);
  // If this throws, endProcess() is not reached and installAndRestart() makes the updater idle
  // again. The file is closed only after the start, which keeps it held throughout.
  setup_.launcher->start(installer, arguments);
  held->close();
  setup_.launcher->endProcess();
}

}  // namespace voma
