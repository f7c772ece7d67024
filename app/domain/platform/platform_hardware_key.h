#pragma once
// The application's side of the hardware-key channel: whether the computer's
// hardware key can be used, sealing and opening short byte strings with it,
// destroying it, and the screenshot guard of the window. Failures of the channel
// never escape these calls: they become unavailable, false or nothing.
#include <QCoro/QCoroTask>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

#include "domain/crypto/book_crypto.h"
#include "domain/platform/hardware_auth.h"
#include "domain/platform/method_channel.h"

namespace voma {

inline constexpr const char* kHardwareKeyChannel = "voma/hardware_key";

struct HardwareResult {
  HardwareAuth status = HardwareAuth::unavailable;
  std::optional<std::string> packed;  // the hardware seal made by "seal"
  std::optional<Bytes> bytes;         // the bytes given back by "open"

  // Reads a reply map; throws std::invalid_argument when a key holds the wrong
  // kind of value or the bytes are not base64.
  static HardwareResult fromMap(const QVariantMap& reply);
};

class PlatformHardwareKey {
 public:
  static PlatformHardwareKey& instance();

  QCoro::Task<bool> available();
  QCoro::Task<HardwareResult> seal(Bytes bytes);
  QCoro::Task<HardwareResult> open(std::string packed);
  QCoro::Task<void> destroy();
  // True only when the host confirms the key is gone. Unlike the calls above,
  // an error of the channel is passed on: the purge must not go ahead on doubt.
  QCoro::Task<bool> destroyChecked();

  static QCoro::Task<void> secureScreen(bool on);
  // With a listener the application answers the host's calls on this channel
  // (null to every call, the listener on "screenshot"); without one it stops.
  static void setScreenshotListener(std::function<void()> listener);

 private:
  PlatformHardwareKey() = default;
  QCoro::Task<HardwareResult> call_(QString method, QVariantMap arguments);

  MethodChannel channel_{QString::fromLatin1(kHardwareKeyChannel)};
};

}  // namespace voma
