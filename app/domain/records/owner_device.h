#pragma once
// A further device of a book's owner (a phone or desktop added to the book).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

enum class OwnerDeviceKind { phone, desktop };
inline constexpr std::array<std::string_view, 2> kOwnerDeviceKindNames{"phone", "desktop"};
std::string_view ownerDeviceKindName(OwnerDeviceKind kind);

struct OwnerDeviceChanges {
  std::optional<std::string> cloudId;
  std::optional<bool> revoked;
  std::optional<bool> dropped;
  std::optional<std::int64_t> inviteExpiresAt;
};

struct OwnerDevice {
  std::string id;
  std::string bookId;
  std::string deviceCode;  // the device's short code
  std::string cloudId;     // its id on the sync server; empty while unknown
  std::string name;
  OwnerDeviceKind kind = OwnerDeviceKind::phone;
  bool revoked = false;
  bool dropped = false;  // removed from the book (and from the server when it had access)
  std::int64_t inviteExpiresAt = 0;  // 0: no pending invitation

  static OwnerDevice fromJson(const Json& obj);
  Json toJson() const;
  OwnerDevice copyWith(const OwnerDeviceChanges& changes) const;
  bool operator==(const OwnerDevice&) const = default;
};

}  // namespace voma
