#pragma once
// The document viewer's work in this run, which outlives any one page. Pages
// prepare their documents on its worker, so a page that closes never waits for
// a preparation: it asks it to stop and drops its result. It counts the pages
// showing each workspace and removes a workspace once its last page lets go.
// Workspaces hold decrypted documents: when it ends (as a child of the
// application object, before main returns) it stops and joins every
// preparation, then removes the whole workspace root. No thread of its
// outlives it.
#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

#include "state/viewer/document_preparation.h"

namespace voma {

class ViewerWork : public QObject {
  Q_OBJECT

 public:
  explicit ViewerWork(std::filesystem::path root, QObject* parent = nullptr);
  ~ViewerWork() override;

  // The instance this application's pages share, made on first use as a child
  // of the application object; its root is this user's workspace root.
  static ViewerWork& shared();

  // Runs `prepare` on the worker with a token that stop() of the returned source
  // (or the end of this object) sets. `take` gets the result on this object's
  // thread and says whether it kept it; a workspace nobody kept is let go.
  std::stop_source run(std::function<Preparation(std::stop_token)> prepare, std::function<bool(Preparation&)> take);

  // A page no longer shows the workspace.
  void release(const std::filesystem::path& folder);

  // Waits until the worker has nothing left to do (tests).
  void waitForIdle() { pool_.waitForDone(); }

 private:
  void hold(const std::filesystem::path& folder);
  void removeIfUnshown(const std::filesystem::path& folder);

  std::filesystem::path root_;
  // One worker: a workspace is removed and built again in the order asked for.
  QThreadPool pool_;
  std::vector<std::stop_source> running_;
  std::mutex shownMutex_;
  std::map<std::filesystem::path, int> shown_;  // pages per workspace folder
};

}  // namespace voma
