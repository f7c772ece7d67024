#pragma once
// The devices bound to a book member (at most five), and the list rules over
// them. A member keeps its devices in a list, or in older records as one device
// code; a member id may itself be a device id.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/pairing/device_code.h"
#include "domain/common/json_fwd.h"

namespace voma {

inline constexpr std::size_t kMaxMemberDevices = 5;

struct MemberDevice {
  std::string id;                  // empty when old data does not tell it
  std::string code;                // the scanned card text, or an older short code; may be empty
  std::int64_t inviteExpiresAt = 0;  // 0: no pending invitation

  static MemberDevice fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const MemberDevice&) const = default;
};

struct MemberDeviceChange {
  std::vector<MemberDevice> devices;  // empty on an error
  std::optional<std::string> error;   // "duplicate" or "full"
};

struct InviteState {
  std::int64_t expiresAt = 0;
  std::string status;  // "claimed" once the invited device took up the invitation
  bool operator==(const InviteState&) const = default;
};

// "d" and at least eight hexadecimal digits of either case, nothing else.
bool looksLikeDeviceId(std::string_view text);

// The member's devices: its list (first five) when it has one, else one device
// made from the older code or from a member id that is a device id, else none.
std::vector<MemberDevice> boundMemberDevices(const std::optional<std::string>& deviceCode,
                                             const std::optional<std::vector<MemberDevice>>& devices,
                                             std::string_view memberId);

bool memberOwnsDevice(std::string_view deviceId, const std::vector<MemberDevice>& devices);
// By device id, by a stored card of the same id, or by a stored short code.
bool memberHasCard(const DeviceCard& card, const std::vector<MemberDevice>& devices);

MemberDeviceChange attachMemberDevice(const DeviceCard& card, const std::optional<std::string>& deviceCode,
                                      const std::optional<std::vector<MemberDevice>>& devices,
                                      std::string_view memberId);

// Drops the devices of that id, or, with an empty id, those whose code equals `code`.
std::vector<MemberDevice> detachMemberDevice(const std::optional<std::string>& deviceCode,
                                             std::string_view deviceId,
                                             const std::optional<std::vector<MemberDevice>>& devices,
                                             std::string_view memberId, std::string_view code = {});

using InviteStates = std::map<std::string, InviteState>;
// Every settled device whose status is not "claimed" becomes {0, "claimed"}.
InviteStates settledInviteStates(const InviteStates& states, const std::set<std::string>& settledIds);

}  // namespace voma
