#include "domain/sync/sync_box_worker.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <memory>

#include "domain/common/json.h"
#include "domain/sync/sync_box.h"

namespace voma {
namespace {

// The worker's result or its failure, carried back whole so that the caller sees
// the very exception the worker threw.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};

void wipeAll(std::vector<Bytes>& list) {
  for (Bytes& bytes : list) wipeBytes(bytes);
}

template <class T, class Work>
QCoro::Task<T> onWorker(Work work) {
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QFuture<std::shared_ptr<Outcome<T>>> worker = QtConcurrent::run([work = std::move(work)]() mutable {
    auto outcome = std::make_shared<Outcome<T>>();
    try {
      outcome->value.emplace(work());
    } catch (...) {
      outcome->error = std::current_exception();
    }
    return outcome;
  });
  const std::shared_ptr<Outcome<T>> outcome = co_await worker;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}

}  // namespace

QCoro::Task<std::vector<Bytes>> sealSecretBoxes(std::vector<Bytes> keys, std::vector<Bytes> items) {
  if (items.empty() && keys.empty()) co_return std::vector<Bytes>{};
  QCoro::Task<std::vector<Bytes>> work =
      onWorker<std::vector<Bytes>>([keys = std::move(keys), items = std::move(items)]() mutable {
        std::vector<Bytes> boxes = sealSyncBoxes(keys, items);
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
      onWorker<Json>([text = std::move(text)]() { return Json::parse(text, nullptr, false); });
  co_return co_await std::move(work);
}

QCoro::Task<std::string> dumpJsonOffThread(Json value) {
  QCoro::Task<std::string> work =
      onWorker<std::string>([value = std::move(value)]() { return value.dump(); });
  co_return co_await std::move(work);
}

QCoro::Task<void> yieldToEventLoop() {
  const std::chrono::milliseconds noDelay(0);
  co_await QCoro::sleepFor(noDelay);
}

}  // namespace voma
