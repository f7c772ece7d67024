/*
 * Folds a member's two stored layouts, a device list or one older code, into a single vector, and
 * answers questions or makes edits on that vector. Attaching and detaching both start from this
 * fold and return a new list, leaving their inputs alone, so an edited older record comes back in
 * list form and the caller has to store it. The duplicate check on attaching uses the same
 * matching as the card lookup.
 */
#include "domain/pairing/member_device.h"

#include <algorithm>
#include <cctype>

#include "domain/common/json_read.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return upper;
}

// A stored code that reads as a card decides by its id alone; only an unreadable code is compared
// as a short code.
bool deviceMatchesCard(const MemberDevice& device, const DeviceCard& card) {
  if (device.id == card.deviceId) return true;
  if (device.code.empty()) return false;
  if (const auto stored = parseDeviceCard(device.code)) return stored->deviceId == card.deviceId;
  return upperAscii(trimWhiteSpace(device.code)) == card.shortCode();
}

}  // namespace

MemberDevice MemberDevice::fromJson(const Json& obj) {
  MemberDevice device;
  if (const Json* id = presentValue(obj, "id")) device.id = textForm(*id);
  if (const Json* code = presentValue(obj, "code")) device.code = textForm(*code);
  if (const Json* expires = presentValue(obj, "inviteExpiresAt")) {
    // A fraction is cut, 5.9 to 5. A non-number throws instead of becoming 0, which would read as
    // no pending invitation.
    const auto millis = truncatedNumber(*expires);
    if (!millis) throw RecordTypeError("inviteExpiresAt must be a number");
    device.inviteExpiresAt = *millis;
  }
  return device;
}

Json MemberDevice::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["code"] = code;
  if (inviteExpiresAt > 0) obj["inviteExpiresAt"] = inviteExpiresAt;
  return obj;
}

bool looksLikeDeviceId(std::string_view text) {
  // Nine is "d" plus eight digits; testing the size first also keeps front() off an empty view.
  if (text.size() < 9 || text.front() != 'd') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::vector<MemberDevice> boundMemberDevices(const std::optional<std::string>& deviceCode,
                                             const std::optional<std::vector<MemberDevice>>& devices,
                                             std::string_view memberId) {
  // A present list wins even when empty, so a removed last device does not come back from the
  // older code or the member id.
  if (devices) {
    const auto count = std::min(devices->size(), kMaxMemberDevices);
    return {devices->begin(), devices->begin() + static_cast<std::ptrdiff_t>(count)};
  }
  const std::string code(trimWhiteSpace(deviceCode.value_or("")));
  const std::string memberDeviceId = looksLikeDeviceId(memberId) ? std::string(memberId) : std::string();
  if (!code.empty()) {
    const auto card = parseDeviceCard(code);
    // The id stays empty when neither the code nor the member id tells it.
    return {MemberDevice{card ? card->deviceId : memberDeviceId, code, 0}};
  }
  if (!memberDeviceId.empty()) return {MemberDevice{memberDeviceId, "", 0}};
  return {};
}

bool memberOwnsDevice(std::string_view deviceId, const std::vector<MemberDevice>& devices) {
  // Folded older codes can leave devices with an empty id, which an empty query would match.
  if (deviceId.empty()) return false;
  return std::any_of(devices.begin(), devices.end(),
                     [&](const MemberDevice& device) { return device.id == deviceId; });
}

bool memberHasCard(const DeviceCard& card, const std::vector<MemberDevice>& devices) {
  return std::any_of(devices.begin(), devices.end(),
                     [&](const MemberDevice& device) { return deviceMatchesCard(device, card); });
}

MemberDeviceChange attachMemberDevice(const DeviceCard& card, const std::optional<std::string>& deviceCode,
                                      const std::optional<std::vector<MemberDevice>>& devices,
                                      std::string_view memberId) {
  auto bound = boundMemberDevices(deviceCode, devices, memberId);
  // Tested before the limit, so a card already held by a full member answers "duplicate", not
  // "full".
  if (memberHasCard(card, bound)) return {{}, "duplicate"};
  if (bound.size() >= kMaxMemberDevices) return {{}, "full"};
  bound.push_back(MemberDevice{card.deviceId, card.payload(), 0});
  return {std::move(bound), std::nullopt};
}

std::vector<MemberDevice> detachMemberDevice(const std::optional<std::string>& deviceCode,
                                             std::string_view deviceId,
                                             const std::optional<std::vector<MemberDevice>>& devices,
                                             std::string_view memberId, std::string_view code) {
  auto bound = boundMemberDevices(deviceCode, devices, memberId);
  // The id takes precedence and `code` is then ignored. The code comparison is exact, without
  // trimming or case folding; with both empty the folded list is returned whole.
  if (!deviceId.empty()) {
    std::erase_if(bound, [&](const MemberDevice& device) { return device.id == deviceId; });
  } else if (!code.empty()) {
    std::erase_if(bound, [&](const MemberDevice& device) { return device.code == code; });
  }
  return bound;
}

InviteStates settledInviteStates(const InviteStates& states, const std::set<std::string>& settledIds) {
  InviteStates settled = states;
  for (auto& [deviceId, state] : settled) {
    // Settled ids without a state add nothing, and a claimed state keeps its expiry.
    if (settledIds.contains(deviceId) && state.status != "claimed") state = InviteState{0, "claimed"};
  }
  return settled;
}

}  // namespace voma
