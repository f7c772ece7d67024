#include "hardware_key_channel.h"

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QVariantMap>

#include <optional>

#include "domain/platform/method_channel.h"

namespace voma {
namespace {

QVariantMap statusReply(const std::string& status) {
  return {{QStringLiteral("status"), QString::fromStdString(status)}, {QStringLiteral("attempts"), 0}};
}

// The argument's entry: no bytes when it is missing or not text, nothing when
// it is text that is not base64.
std::optional<KeyBytes> bytesArgument(const QVariant& arguments, const QString& key) {
  const QVariant value = arguments.toMap().value(key);
  if (arguments.typeId() != QMetaType::QVariantMap || value.typeId() != QMetaType::QString) return KeyBytes{};
  // A character beyond Latin-1 becomes '?', which is no base64 either.
  const auto decoded =
      QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return KeyBytes(decoded.decoded.begin(), decoded.decoded.end());
}

bool isServed(const QString& method) {
  for (const char* served : {"destroyChecked", "destroy", "available", "seal", "open"}) {
    if (method == QLatin1String(served)) return true;
  }
  return false;
}

QVariantMap keyReply(const HardwareKeyReply& reply, const QString& key) {
  QVariantMap map = statusReply(reply.status);
  if (reply.status == "ok") {
    const QByteArray bytes(reinterpret_cast<const char*>(reply.bytes.data()), static_cast<qsizetype>(reply.bytes.size()));
    map.insert(key, QString::fromLatin1(bytes.toBase64()));
  }
  return map;
}

QVariant answer(HardwareKeyProvider& provider, const QString& method, const QVariant& arguments) {
  // Before the provider: a method we do not serve must not make a key or prompt.
  if (!isServed(method)) return {};
  if (method == QLatin1String("destroyChecked")) return provider.deleteKey();
  if (method == QLatin1String("destroy")) {
    provider.deleteKey();
    return {};
  }
  const bool available = provider.available();
  if (method == QLatin1String("available")) return available;
  if (!available) return statusReply("unavailable");
  if (method == QLatin1String("seal")) {
    // Sealing something other than what was sent would lose the secret.
    const auto plain = bytesArgument(arguments, QStringLiteral("bytes"));
    if (!plain) return statusReply("failed");
    return keyReply(provider.seal(*plain), QStringLiteral("packed"));
  }
  // A seal that is not base64 was never made by this key.
  const auto packed = bytesArgument(arguments, QStringLiteral("packed"));
  if (!packed) return statusReply("invalidated");
  return keyReply(provider.open(*packed), QStringLiteral("bytes"));
}

// One thread, so that calls never overlap in the key storage; going, it waits
// for the call in progress.
class KeyWorker {
 public:
  explicit KeyWorker(std::shared_ptr<HardwareKeyProvider> provider) : provider_(std::move(provider)) {
    pool_.setMaxThreadCount(1);
  }
  ~KeyWorker() { join(); }
  // In Qt 6 this also ends the pool's threads.
  void join() { pool_.waitForDone(); }
  KeyWorker(const KeyWorker&) = delete;
  KeyWorker& operator=(const KeyWorker&) = delete;

  QFuture<QVariant> answerLater(QString method, QVariant arguments) {
    auto promise = std::make_shared<QPromise<QVariant>>();
    QFuture<QVariant> future = promise->future();
    promise->start();
    pool_.start([promise, provider = provider_, method = std::move(method), arguments = std::move(arguments)] {
      promise->addResult(answer(*provider, method, arguments));
      promise->finish();
    });
    return future;
  }

 private:
  std::shared_ptr<HardwareKeyProvider> provider_;
  QThreadPool pool_;
};

QCoro::Task<QVariant> awaitAnswer(QFuture<QVariant> future) {
  co_await future;
  co_return future.result();
}

MethodChannel keyChannel() { return MethodChannel(QStringLiteral("voma/hardware_key"), ChannelSide::host); }

// A call still waiting for its answer holds the worker too: removing the channel
// joins it through this.
std::weak_ptr<KeyWorker>& currentWorker() {
  static std::weak_ptr<KeyWorker> worker;
  return worker;
}

}  // namespace

void installHardwareKeyChannel(std::shared_ptr<HardwareKeyProvider> provider) {
  auto worker = std::make_shared<KeyWorker>(std::move(provider));
  currentWorker() = worker;
  keyChannel().setHandler([worker](QString method, QVariant arguments) {
    return awaitAnswer(worker->answerLater(std::move(method), std::move(arguments)));
  });
}

void removeHardwareKeyChannel() {
  if (const std::shared_ptr<KeyWorker> worker = currentWorker().lock()) worker->join();
  keyChannel().setHandler({});
}

}  // namespace voma
