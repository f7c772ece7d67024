#pragma once
// Enrolling a new device into a shared book, on a device that owns or administers
// it: the new device is registered with its grants and bucket keys, its first
// access list is written into its own access-list bucket, and an invite package
// (the book's address, pin, id, the member's role, accounts, groups and keys)
// is sealed to the device and left on the server under an auth code for 900 s.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/records/book.h"
#include "domain/sync/device_registration.h"

namespace voma {

inline constexpr std::size_t kMinAuthCodeLength = 8;
inline constexpr int kInviteSeconds = 900;

struct Enrolment {
  std::vector<GrantRow> accountGrants;
  std::optional<Json> aclPlain;  // the new device's first access list
  std::string authCode;
  std::string bookCap;  // "read", "write", "admin" or "sub-admin"
  DeviceCard card;
  std::vector<GrantRow> docGrants;
  std::vector<PermissionGroup> groups;
  std::string memberId;
  std::string role;  // "owner", "member" or "viewer"
  std::function<void(std::int64_t expiresAtMs)> onInvited;
};

// None once the device is registered, its access list written and its package
// posted; else "missing_server", "invalid", "need_sync", the server's word,
// "connect" or a failure's text, with nothing saved. Takes the book's exclusive section.
QCoro::Task<std::optional<std::string>> enrollMember(CloudSyncClient& client, Book book, Enrolment enrolment);

}  // namespace voma
