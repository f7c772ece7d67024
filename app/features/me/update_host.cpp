/*
 * Decides when to check for a release and when to offer it. The start, the hourly timer and a
 * return to the foreground all lead to checkAndDownload(), which schedules the prompt and then
 * starts the download. A prompt takes two steps: schedulePrompt() queues it, and promptNow() tests
 * the conditions again before it emits openPage. Nothing is checked until start() is called.
 */
#include "features/me/update_host.h"

#include <QGuiApplication>

#include "features/me/update_work.h"

namespace voma {
namespace {

constexpr std::chrono::microseconds kRecheckAfter{3'600'000'000};

}  // namespace

UpdateHost::UpdateHost(QObject* parent) : QObject(parent) {
  timer_.setInterval(kCheckEvery);
  connect(&timer_, &QTimer::timeout, this, [this] { runQuietly(checkAndDownload(), this); });
}

// Ends the lifetime first, so that steps still waiting on a check do not go on to use a destroyed
// host.
UpdateHost::~UpdateHost() { lifetime_.end(); }

void UpdateHost::setUpdater(WindowsUpdater* updater) {
  if (updater_ == updater) return;
  updater_ = updater;
  emit updaterChanged();
}

void UpdateHost::setMainOnTop(bool onTop) {
  if (mainOnTop_ == onTop) return;
  mainOnTop_ = onTop;
  emit mainOnTopChanged();
  if (onTop) schedulePrompt();
}

void UpdateHost::setPromptOpen(bool open) {
  if (promptOpen_ == open) return;
  promptOpen_ = open;
  emit promptOpenChanged();
}

void UpdateHost::start() {
  if (started_) return;
  started_ = true;
  if (!updater_) setUpdater(sharedUpdater());
  // Before the window is first activated the state is not known yet: foreground.
  const Qt::ApplicationState now = QGuiApplication::applicationState();
  foreground_ = now != Qt::ApplicationHidden && now != Qt::ApplicationSuspended;
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &UpdateHost::lifecycleChanged);
  runQuietly(checkAndDownload(), this);
  timer_.start();
}

void UpdateHost::lifecycleChanged(Qt::ApplicationState state) {
  foreground_ = state == Qt::ApplicationActive;
  if (!foreground_ || !updater_) return;
  const std::optional<TimePoint> began = updater_->checkStartedAt();
  if (!began || Clock::now() - *began >= kRecheckAfter) runQuietly(checkAndDownload(), this);
  schedulePrompt();
}

QCoro::Task<> UpdateHost::checkAndDownload() {
  const LifeWatch alive = lifetime_.watch();
  // The updater is not owned and may go away during the wait, so it is held weakly and tested
  // again afterwards.
  QPointer<WindowsUpdater> updater = updater_;
  if (!updater || updater->working()) co_return;
  updater->loadInstalledVersion();
  co_await updater->check();
  alive.check();
  if (!updater || updater->hasError()) co_return;
  schedulePrompt();
  // Not awaited: the prompt may open while the download runs, and shows it.
  if (updater->hasRelease() && !updater->hasDownload()) runQuietly(updater->download(), updater);
}

bool UpdateHost::wantsPrompt() const {
  return updater_ && !promptOpen_ && foreground_ && updater_->hasRelease() &&
         updater_->promptedVersion() != updater_->releaseVersion();
}

void UpdateHost::schedulePrompt() {
  // Several events can ask in the same turn of the event loop; only one prompt is queued.
  if (promptScheduled_ || !wantsPrompt()) return;
  promptScheduled_ = true;
  // After the frame being built, so that a page pushed meanwhile is seen on top.
  QTimer::singleShot(0, this, [this] { promptNow(); });
}

void UpdateHost::promptNow() {
  promptScheduled_ = false;
  // Things may have changed since the prompt was queued. Leaving here records no version, so
  // setMainOnTop(true) can offer the release later.
  if (!wantsPrompt() || !mainOnTop_) return;
  updater_->setPromptedVersion(updater_->releaseVersion());
  setPromptOpen(true);
  emit openPage();
}

}  // namespace voma
