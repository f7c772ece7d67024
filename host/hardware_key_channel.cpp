#include "hardware_key_channel.h"

#include <QByteArray>
#include <QVariantMap>

#include "domain/platform/method_channel.h"

namespace voma {
namespace {

QVariantMap statusReply(const std::string& status) {
  return {{QStringLiteral("status"), QString::fromStdString(status)}, {QStringLiteral("attempts"), 0}};
}

// The argument's entry when it is text; a text that is not base64 is no bytes.
KeyBytes bytesArgument(const QVariant& arguments, const QString& key) {
  const QVariant value = arguments.toMap().value(key);
  if (arguments.typeId() != QMetaType::QVariantMap || value.typeId() != QMetaType::QString) return {};
  const auto decoded =
      QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  return KeyBytes(decoded.decoded.begin(), decoded.decoded.end());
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
  if (method == QLatin1String("destroyChecked")) return provider.deleteKey();
  if (method == QLatin1String("destroy")) {
    provider.deleteKey();
    return {};
  }
  const bool available = provider.available();
  if (method == QLatin1String("available")) return available;
  if (!available) return statusReply("unavailable");
  if (method == QLatin1String("seal")) {
    return keyReply(provider.seal(bytesArgument(arguments, QStringLiteral("bytes"))), QStringLiteral("packed"));
  }
  if (method == QLatin1String("open")) {
    return keyReply(provider.open(bytesArgument(arguments, QStringLiteral("packed"))), QStringLiteral("bytes"));
  }
  return {};  // not served, "secure" among them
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
