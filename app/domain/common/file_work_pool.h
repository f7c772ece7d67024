#pragma once
// A one-thread pool for the file work of one object (reading, fitting, writing
// copies). Sharing the global pool lets unrelated long tasks hold up a user's
// click; a pool of its own does not. When the owner goes, the pool is retired
// without the UI thread waiting: a last piece of work (deleting the owner's
// copies) runs after everything handed over before it, then the pool deletes
// itself from the thread it was made on.
#include <QMetaObject>
#include <functional>
#include <utility>

#include "domain/common/one_thread_pool.h"

namespace voma {

class FileWorkPool {
 public:
  FileWorkPool() : pool_(new OneThreadPool) {}
  FileWorkPool(const FileWorkPool&) = delete;
  FileWorkPool& operator=(const FileWorkPool&) = delete;
  ~FileWorkPool() { retire({}); }

  QThreadPool& pool() { return *pool_; }

  // Runs `last` after the work already started, then lets the pool go. Call at
  // most once, from the thread that made the pool; the pool is unusable after.
  void retire(std::function<void()> last) {
    QThreadPool* pool = std::exchange(pool_, nullptr);
    if (!pool) return;
    pool->start([pool, last = std::move(last)] {
      try {
        if (last) last();
      } catch (...) {  // a copy that cannot be deleted now is swept at the next start
      }
      // Deleted on the thread that made it; its destructor waits for this worker,
      // which has returned by the time the queued call runs.
      QMetaObject::invokeMethod(pool, [pool] { delete pool; }, Qt::QueuedConnection);
    });
  }

 private:
  QThreadPool* pool_;
};

}  // namespace voma
