#pragma once
// A member of a book: role, kind, bound devices, older account grants and
// permission groups.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/pairing/member_device.h"

namespace voma {

enum class MemberRole { owner, admin, member, viewer };
inline constexpr std::array<std::string_view, 4> kMemberRoleNames{"owner", "admin", "member", "viewer"};
std::string_view memberRoleName(MemberRole role);

// human: a person's device; plugin: an automated client.
enum class DeviceKind { human, plugin };
inline constexpr std::array<std::string_view, 2> kDeviceKindNames{"human", "plugin"};
std::string_view deviceKindName(DeviceKind kind);

inline constexpr std::int64_t kDefaultMemberColor = 0xff6b6560;

struct PersonChanges {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<DeviceKind> kind;
  std::optional<MemberRole> role;
  std::optional<std::int64_t> color;
  std::optional<std::string> icon;
  std::optional<std::string> deviceCode;
  std::optional<std::vector<MemberDevice>> devices;  // used only with replaceDevices
  std::optional<std::string> alias;
  std::optional<std::string> note;
  std::optional<std::vector<std::string>> grantedAccountIds;
  std::optional<std::vector<std::string>> permGroupIds;
  std::optional<std::int64_t> changedAt;
  bool replaceDevices = false;
  bool clearDevice = false;  // no device code and an empty device list
  bool clearNote = false;
};

struct Person {
  std::string id;
  std::string name;
  DeviceKind kind = DeviceKind::human;
  MemberRole role = MemberRole::member;
  std::int64_t color = kDefaultMemberColor;  // ARGB
  std::string icon = "user";
  // The single device code of older records. Once `devices` exists it mirrors
  // the code of the first device.
  std::optional<std::string> deviceCode;
  std::optional<std::vector<MemberDevice>> devices;  // absent in older records
  std::optional<std::string> alias;  // the name this book uses for the member
  std::optional<std::string> note;
  std::optional<std::vector<std::string>> grantedAccountIds;  // the older grant scheme
  std::vector<std::string> permGroupIds;
  std::int64_t at = 0;  // sync stamp

  static Person fromJson(const Json& obj);
  Json toJson() const;
  Person copyWith(const PersonChanges& changes) const;
  bool operator==(const Person&) const = default;

  // At most five, folded from the device list, the older code and the id.
  std::vector<MemberDevice> boundDevices() const;
  bool ownsDevice(std::string_view deviceId) const;
  bool hasDevice() const;
  bool hasCard(const DeviceCard& card) const;
  // Not the owner and no bound device: a member still waiting for a device.
  bool isPlaceholder() const;
  std::vector<std::string> accountGrants() const;
};

}  // namespace voma
