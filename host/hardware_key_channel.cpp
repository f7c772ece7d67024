#include "hardware_key_channel.h"

#include <QByteArray>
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

QCoro::Task<QVariant> handleCall(std::shared_ptr<HardwareKeyProvider> provider, QString method, QVariant arguments) {
  co_return answer(*provider, method, arguments);
}

}  // namespace

void installHardwareKeyChannel(std::shared_ptr<HardwareKeyProvider> provider) {
  MethodChannel(QStringLiteral("voma/hardware_key"), ChannelSide::host)
      .setHandler([provider = std::move(provider)](QString method, QVariant arguments) {
        return handleCall(provider, std::move(method), std::move(arguments));
      });
}

}  // namespace voma
