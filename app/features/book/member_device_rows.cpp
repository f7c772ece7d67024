/*
 * Both functions parse the stored code as a device card first; when that fails, the title falls
 * back step by step and the device is not a plugin.
 */
#include "features/book/member_device_rows.h"

namespace voma {

std::string memberDeviceTitle(const MemberDevice& device) {
  if (const auto card = parseDeviceCard(device.code)) return deviceShortCode(card->deviceId);
  if (device.code.starts_with("VOMA-")) return device.code;
  if (!device.id.empty()) return deviceShortCode(device.id);
  return device.code;
}

bool isPluginDevice(const MemberDevice& device) {
  const auto card = parseDeviceCard(device.code);
  return card && card->kind == "plugin";
}

}  // namespace voma
