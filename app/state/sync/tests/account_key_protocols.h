#pragma once
// Two-device tests run under both ways account keys travel between devices: the
// older one, where the registering device wraps account keys into the grants it
// hands out, and the one where the server grants accounts itself and the devices
// that hold a key answer its key requests.
#include <gtest/gtest.h>

#include <string>

namespace voma::tests {

inline constexpr int kLegacyAccountKeys = 0;
inline constexpr int kServerGrantedAccountKeys = 2;

inline auto bothAccountKeyProtocols() { return ::testing::Values(kLegacyAccountKeys, kServerGrantedAccountKeys); }

inline std::string accountKeyProtocolName(const ::testing::TestParamInfo<int>& info) {
  return info.param == kServerGrantedAccountKeys ? "ServerGrantsAccounts" : "LegacyAccountKeys";
}

}  // namespace voma::tests
