/*
 * Runs sealing, opening and JSON work through onWorker and awaits the result on the caller's side.
 * The jobs hold their inputs themselves, so no reference to a caller's data crosses to the worker.
 * A large sync state is moved into the job and back instead of copied.
 */
#include "domain/sync/sync_box_worker.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <exception>
#include <memory>

#include "domain/common/json.h"
#include "domain/common/json_parse.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box.h"

namespace voma {
namespace {

void wipeAll(std::vector<Bytes>& list) {
  for (Bytes& bytes : list) wipeBytes(bytes);
}

}  // namespace

QCoro::Task<std::vector<Bytes>> sealSecretBoxes(std::vector<Bytes> keys, std::vector<Bytes> items) {
  // Both lists must be empty to skip the worker: with only one empty, sealSyncBoxes still gets to
  // throw for the unequal lengths.
  if (items.empty() && keys.empty()) co_return std::vector<Bytes>{};
  QCoro::Task<std::vector<Bytes>> work =
      onWorker<std::vector<Bytes>>([keys = std::move(keys), items = std::move(items)]() mutable {
        std::vector<Bytes> boxes = sealSyncBoxes(keys, items);
        // The lambda is mutable so that it can wipe the keys and plaintexts it holds.
        wipeAll(keys);
        wipeAll(items);
        return boxes;
      });
  co_return co_await std::move(work);
}

QCoro::Task<std::vector<Bytes>> openSecretBoxes(std::vector<Bytes> keys, std::vector<Bytes> boxes) {
  if (boxes.empty() && keys.empty()) co_return std::vector<Bytes>{};
  QCoro::Task<std::vector<Bytes>> work =
      onWorker<std::vector<Bytes>>([keys = std::move(keys), boxes = std::move(boxes)]() mutable {
        std::vector<Bytes> plains = openSyncBoxes(keys, boxes);
        wipeAll(keys);
        return plains;
      });
  co_return co_await std::move(work);
}

QCoro::Task<std::vector<std::optional<Bytes>>> openSecretBoxesLoose(std::vector<Bytes> keys, std::vector<Bytes> boxes) {
  if (boxes.empty()) co_return std::vector<std::optional<Bytes>>{};
  QCoro::Task<std::vector<std::optional<Bytes>>> work =
      onWorker<std::vector<std::optional<Bytes>>>([keys = std::move(keys), boxes = std::move(boxes)]() mutable {
        std::vector<std::optional<Bytes>> plains = openSyncBoxesLoose(keys, boxes);
        wipeAll(keys);
        return plains;
      });
  co_return co_await std::move(work);
}

QCoro::Task<Bytes> sealTo(Bytes recipientPublicKey, Bytes plain) {
  QCoro::Task<Bytes> work = onWorker<Bytes>([key = std::move(recipientPublicKey), plain = std::move(plain)]() mutable {
    Bytes wrap = sealSyncWrap(key, plain);
    wipeBytes(plain);
    return wrap;
  });
  co_return co_await std::move(work);
}

QCoro::Task<Json> parseJsonOffThread(std::string text) {
  QCoro::Task<Json> work =
      onWorker<Json>([text = std::move(text)]() { return parseJsonText(text); });
  co_return co_await std::move(work);
}

QCoro::Task<std::string> dumpJsonOffThread(Json value) {
  QCoro::Task<std::string> work =
      onWorker<std::string>([value = std::move(value)]() { return value.dump(); });
  co_return co_await std::move(work);
}

bool largeSyncState(const Json& state) {
  if (!state.is_object()) return false;
  const auto synced = state.find("synced");
  const auto pushed = state.find("pushed");
  // A missing list counts as 0; 1500 digests and 600 pushed keys make 2100, which is over the
  // limit of 2000.
  const std::size_t entries =
      (synced == state.end() ? 0 : synced->size()) + (pushed == state.end() ? 0 : pushed->size());
  return entries > 2000;
}

QCoro::Task<std::string> dumpJsonKeeping(Json& value) {
  if (!largeSyncState(value)) co_return value.dump();
  // The caller's value is left moved-from until the worker is done, so nothing may read or change
  // it, and it must stay alive, while this call is suspended.
  auto held = std::make_shared<Json>(std::move(value));
  QCoro::Task<std::string> work = onWorker<std::string>([held] { return held->dump(); });
  std::exception_ptr error;
  std::string text;
  try {
    text = co_await std::move(work);
  } catch (...) {
    error = std::current_exception();
  }
  // Put back before the rethrow, so the caller has its state again when dump throws, for example
  // on text that is not valid UTF-8.
  value = std::move(*held);
  if (error) std::rethrow_exception(error);
  co_return text;
}

QCoro::Task<void> yieldToEventLoop() {
  const std::chrono::milliseconds noDelay(0);
  // Even a sleep of zero resumes from the event loop, not inside this call.
  co_await QCoro::sleepFor(noDelay);
}

}  // namespace voma
