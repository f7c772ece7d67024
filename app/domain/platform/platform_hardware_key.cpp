/*
 * Sends hardware-key requests over the channel and turns loosely typed replies into checked
 * results. Sealing and opening share one path, which converts channel errors into statuses and
 * everything unreadable into unavailable. The screen functions are static and use a separate
 * channel object of the same name, so they meet the same registered handlers. The confirmed
 * destroy is the exception that lets errors through.
 */
#include "domain/platform/platform_hardware_key.h"

#include <QDebug>

#include <stdexcept>

namespace voma {
namespace {

bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

bool isInteger(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// A key that is missing or holds null counts as absent.
QVariant entry(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QString::fromLatin1(key));
  return value.isNull() ? QVariant() : value;
}

std::function<void()>& screenshotListener() {
  static std::function<void()> listener;
  return listener;
}

const MethodChannel& sharedChannel() {
  static const MethodChannel channel{QString::fromLatin1(kHardwareKeyChannel)};
  return channel;
}

}  // namespace

// Types are checked before anything is converted, because QVariant would otherwise quietly turn a
// number into text. A missing status gives an empty word and so ends as unavailable.
HardwareResult HardwareResult::fromMap(const QVariantMap& reply) {
  const QVariant status = entry(reply, "status");
  const QVariant packed = entry(reply, "packed");
  const QVariant bytes = entry(reply, "bytes");
  const QVariant attempts = entry(reply, "attempts");
  if (status.isValid() && !isText(status)) throw std::invalid_argument("status is not text");
  if (packed.isValid() && !isText(packed)) throw std::invalid_argument("packed is not text");
  if (attempts.isValid() && !isInteger(attempts)) throw std::invalid_argument("attempts is not an integer");

  HardwareResult result;
  result.status = hardwareAuthFromWord(status.toString().toStdString());
  if (packed.isValid()) result.packed = packed.toString().toStdString();
  // Empty text leaves the bytes unset, whereas text that cannot be decoded makes the whole reply
  // invalid.
  if (isText(bytes) && !bytes.toString().isEmpty()) {
    result.bytes = base64ToBytes(bytes.toString().toStdString());
    if (!result.bytes) throw std::invalid_argument("bytes are not base64");
  }
  return result;
}

PlatformHardwareKey& PlatformHardwareKey::instance() {
  static PlatformHardwareKey key;
  return key;
}

// The inner try handles an error answer from the other side, and the outer one catches whatever
// else fails, including a reply that fromMap rejects.
QCoro::Task<HardwareResult> PlatformHardwareKey::call_(QString method, QVariantMap arguments) {
  try {
    QVariant reply;
    try {
      reply = co_await channel_.invoke(method, arguments);
    } catch (const ChannelError& error) {
      QVariantMap asReply;
      // The error code is read as a status word, so an error with code "lockout" gives
      // HardwareAuth::lockout, while a code not in the table gives unavailable.
      asReply.insert(QStringLiteral("status"), error.code);
      // Details that are not an integer become 0, since fromMap would throw on them and the status
      // would be lost.
      asReply.insert(QStringLiteral("attempts"), isInteger(error.details) ? error.details : QVariant(0));
      co_return HardwareResult::fromMap(asReply);
    }
    // A call without a handler answers with an empty QVariant, which ends here with the default
    // result, unavailable.
    if (reply.typeId() != QMetaType::QVariantMap) co_return HardwareResult{};
    co_return HardwareResult::fromMap(reply.toMap());
  } catch (const std::exception& error) {
    qDebug() << "voma hardware_key" << method << "failed:" << error.what();
    co_return HardwareResult{};
  }
}

QCoro::Task<bool> PlatformHardwareKey::available() {
  try {
    const QVariant reply = co_await channel_.invoke(QStringLiteral("available"));
    // The type is tested first because toBool would also accept numbers and text such as "true".
    co_return reply.typeId() == QMetaType::Bool && reply.toBool();
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<HardwareResult> PlatformHardwareKey::seal(Bytes bytes) {
  QVariantMap arguments;
  arguments.insert(QStringLiteral("bytes"), QString::fromStdString(bytesToBase64(bytes)));
  // The bytes were taken by value, so this clears the coroutine's own raw copy before it suspends
  // to wait for the host.
  wipeBytes(bytes);
  co_return co_await call_(QStringLiteral("seal"), std::move(arguments));
}

QCoro::Task<HardwareResult> PlatformHardwareKey::open(std::string packed) {
  QVariantMap arguments;
  arguments.insert(QStringLiteral("packed"), QString::fromStdString(packed));
  co_return co_await call_(QStringLiteral("open"), std::move(arguments));
}

// Errors are dropped and the answer is ignored, so a caller that must know the key is gone needs
// destroyChecked.
QCoro::Task<void> PlatformHardwareKey::destroy() {
  try {
    co_await channel_.invoke(QStringLiteral("destroy"));
  } catch (const std::exception&) {
  }
}

QCoro::Task<bool> PlatformHardwareKey::destroyChecked() {
  const QVariant reply = co_await channel_.invoke(QStringLiteral("destroyChecked"));
  // With no handler registered the reply is empty and the result is false, not a confirmation.
  co_return reply.typeId() == QMetaType::Bool && reply.toBool();
}

QCoro::Task<void> PlatformHardwareKey::secureScreen(bool on) {
  try {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("on"), on);
    co_await sharedChannel().invoke(QStringLiteral("secure"), arguments);
  } catch (const std::exception&) {
  }
}

void PlatformHardwareKey::setScreenshotListener(std::function<void()> listener) {
  // The listener is stored before the handler is installed, and the handler reads it at call time,
  // so a replacement takes effect at once.
  screenshotListener() = std::move(listener);
  if (!screenshotListener()) {
    sharedChannel().setHandler({});
    return;
  }
  // The lambda captures nothing, so its coroutine does not depend on the closure staying alive.
  sharedChannel().setHandler([](QString method, QVariant) -> QCoro::Task<QVariant> {
    if (method == QLatin1String("screenshot") && screenshotListener()) screenshotListener()();
    co_return QVariant();
  });
}

}  // namespace voma
