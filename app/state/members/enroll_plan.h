#pragma once
// A planned enrolment of one device into one book: the capabilities the device
// will hold on the book's server, the accounts it may reach, the groups it is
// handed, the role and member id it will act as, and the auth code that opens
// its invite package. A plan lives for one invitation only; the auth code is a
// secret of that invitation and never goes into a log line.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/pairing/device_code.h"
#include "domain/sync/device_registration.h"

namespace voma {

struct PendingEnroll {
  std::string bookId;
  DeviceCard card;
  std::string bookCap;            // "admin", "sub-admin", "write" or "read"
  std::vector<GrantRow> accounts;  // every reachable account, all with the same capability
  std::string authCode;
  std::string role;  // "owner", "member" or "viewer"
  std::string memberId;
  std::vector<PermissionGroup> groups;  // none for an owner's own device
};

// What the inviting page chose; none of the capabilities means "from the groups".
struct EnrollChoice {
  std::optional<std::string> accountCap;
  std::vector<std::string> accountIds;
  bool ownerDevice = false;
  std::optional<std::string> bookCap;
  std::string bookId;
  DeviceCard card;
  std::string memberId;
  std::vector<std::string> groupIds;
};

// Letters and digits that cannot be mistaken for one another when read aloud or
// typed: no I, O, 0 or 1.
inline constexpr std::string_view kAuthCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kAuthCodeLength = 12;

// Twelve characters of the alphabet from the secure random source; new every call.
std::string freshAuthCode();

}  // namespace voma
