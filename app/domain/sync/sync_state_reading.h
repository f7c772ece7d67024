#pragma once
// A book's sync state read from the store once and handed to a reader with the
// app lock as it is: on the caller's thread while the state is small, on a worker
// once it is large (a digest per record, megabytes of text), so that the UI
// thread keeps drawing. The worker's copy of the app key is wiped after it.
#include <QScopeGuard>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_secrets.h"

namespace voma {

// `read(text, lock)` gives the result; the text is empty for a missing entry.
template <class T, class Read>
QCoro::Task<T> readSyncBookState(SyncSecrets& secrets, std::string bookId, Read read) {
  std::optional<SecretText> stored = co_await secrets.storedBookState(std::move(bookId));
  if (!stored || stored->size < kLargeSyncStateText) {
    const std::string text = stored ? stored->take() : std::string();
    co_return read(std::string_view(text), secrets.lock());
  }
  QCoro::Task<T> reading =
      onWorker<T>([stored = std::move(*stored), lock = secrets.lock(), read = std::move(read)]() mutable {
        const auto wiped = qScopeGuard([&lock] {
          if (lock.key) wipeBytes(*lock.key);
        });
        const std::string text = stored.take();
        return read(std::string_view(text), std::as_const(lock));
      });
  co_return co_await std::move(reading);
}

}  // namespace voma
