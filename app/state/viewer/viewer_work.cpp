/*
 * Runs preparations and folder removals one after another on a single worker thread and counts the
 * users of each workspace folder. The worker raises the count as soon as a build returns a
 * workspace; the finished handler, on this object's thread, then offers the result to the page or
 * releases it. When a count reaches zero the removal is queued on the same worker, which checks
 * again before deleting. The lock guards shown_ alone; running_ has none, so run() must be called
 * on this object's thread.
 */
#include "state/viewer/viewer_work.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <system_error>

#include "state/viewer/viewer_workspace_root.h"

namespace voma {
namespace fs = std::filesystem;
namespace {

// Null for a preparation that is no document or has no workspace. The pointer leads into the
// argument and lasts no longer than it.
const fs::path* workspaceOf(const Preparation& preparation) {
  const auto* prepared = std::get_if<PreparedDocument>(&preparation);
  return prepared && prepared->workspace ? &prepared->workspace->directory : nullptr;
}

}  // namespace

ViewerWork::ViewerWork(fs::path root, QObject* parent) : QObject(parent), root_(std::move(root)) {
  pool_.setMaxThreadCount(1);
}

ViewerWork::~ViewerWork() {
  for (std::stop_source& source : running_) source.request_stop();
  // Drops queued removals as well, which clearing the root makes up for. The join must come before
  // that, or a running build could write into the root again.
  pool_.clear();
  pool_.waitForDone();
  clearViewerWorkspaces(root_);
}

ViewerWork& ViewerWork::shared() {
  static QPointer<ViewerWork> instance;
  // The pointer turns null when the application object deletes its children, so a later
  // application gets a new instance.
  if (!instance) instance = new ViewerWork(viewerWorkspaceRoot(), QCoreApplication::instance());
  return *instance;
}

std::stop_source ViewerWork::run(std::function<Preparation(std::stop_token)> prepare,
                                 std::function<bool(Preparation&)> take) {
  std::stop_source source;
  running_.push_back(source);
  auto* watcher = new QFutureWatcher<Preparation>(this);
  // Connected before the future is set, so that a preparation that finishes at once is not missed.
  connect(watcher, &QFutureWatcher<Preparation>::finished, this, [this, watcher, source, take = std::move(take)] {
    watcher->deleteLater();
    std::erase(running_, source);
    Preparation preparation = watcher->result();
    const fs::path* workspace = workspaceOf(preparation);
    // Copied before the call below, because `take` may move the workspace out of the preparation.
    const std::optional<fs::path> folder = workspace ? std::optional(*workspace) : std::nullopt;
    if (!take(preparation) && folder) release(*folder);
  });
  // Held on the worker, right after the build: a removal asked for earlier has
  // run by then, and one asked for later sees the page that holds it.
  watcher->setFuture(QtConcurrent::run(&pool_, [this, prepare = std::move(prepare), token = source.get_token()] {
    Preparation preparation = prepare(token);
    if (const fs::path* workspace = workspaceOf(preparation)) hold(*workspace);
    return preparation;
  }));
  return source;
}

void ViewerWork::hold(const fs::path& folder) {
  const std::lock_guard lock(shownMutex_);
  ++shown_[folder];
}

void ViewerWork::release(const fs::path& folder) {
  {
    const std::lock_guard lock(shownMutex_);
    const auto found = shown_.find(folder);
    // With two users the count drops to 1 and the folder stays; only the last release goes on to
    // queue the removal.
    if (found == shown_.end() || --found->second > 0) return;
    shown_.erase(found);
  }
  pool_.start([this, folder] { removeIfUnshown(folder); });
}

void ViewerWork::removeIfUnshown(const fs::path& folder) {
  const std::lock_guard lock(shownMutex_);
  if (shown_.contains(folder)) return;  // another page took it up meanwhile
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace voma
