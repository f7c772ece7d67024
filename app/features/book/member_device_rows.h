#pragma once
// How the member edit page names a member's bound devices.
#include <string>

#include "domain/pairing/member_device.h"

namespace voma {

// The short code of the stored card's device; else an older short code as
// stored; else the short code of the device id; else the stored code itself.
std::string memberDeviceTitle(const MemberDevice& device);
bool isPluginDevice(const MemberDevice& device);

}  // namespace voma
