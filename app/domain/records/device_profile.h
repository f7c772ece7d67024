#pragma once
// This device's own identity as the application keeps it; never stored as such.
#include <optional>
#include <string>

namespace voma {

struct DeviceProfileChanges {
  std::optional<std::string> name;
  std::optional<std::string> deviceCode;
  std::optional<std::string> deviceId;
};

struct DeviceProfile {
  std::string name;        // the name this device's user gave themself
  std::string deviceCode;  // this device's short code
  // The id this device's own member carries: a placeholder until the sync
  // identity is bound, then that identity's device id.
  std::string deviceId;

  DeviceProfile copyWith(const DeviceProfileChanges& c) const {
    return {c.name.value_or(name), c.deviceCode.value_or(deviceCode), c.deviceId.value_or(deviceId)};
  }
  bool operator==(const DeviceProfile&) const = default;
};

}  // namespace voma
