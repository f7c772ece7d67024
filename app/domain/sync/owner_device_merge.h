#pragma once
// The owner's devices of a book after the server's admin list and the owner
// roster were read: admins not known here are added, known devices the admin list
// no longer names are marked dropped (unless an invitation is pending), and
// roster entries fill in names, codes and kinds. A roster entry never brings a
// dropped device back; being listed as an admin again does.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/records/owner_device.h"
#include "domain/sync/owner_roster.h"

namespace voma {

struct OwnerDeviceMerge {
  bool changed = false;  // an entry was added or replaced
  std::vector<OwnerDevice> devices;  // of all books
};

struct OwnerDeviceSources {
  std::optional<std::vector<std::string>> adminIds;  // none: the caller has no admin list
  std::vector<OwnerRosterEntry> roster;
};

OwnerDeviceMerge mergeOwnerDevices(const std::string& bookId, const std::vector<OwnerDevice>& devices,
                                   const std::function<std::string()>& mintId, const std::string& selfDeviceId,
                                   OwnerDeviceKind adminKind, const OwnerDeviceSources& sources);

}  // namespace voma
