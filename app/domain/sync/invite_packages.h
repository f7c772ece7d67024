#pragma once
// The invited device's side of an invitation: the packages the server holds for
// it, opened into claimed books, one per book, and the sync state a join leaves.
// A package is taken only when it names a usable book on the very server and pin
// it was fetched from: a package is sealed to this device, but anyone who knows
// the device's public key can seal one, so it must not steer where the device
// connects or which keys it stores.
#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/sync/device_registration.h"
#include "domain/sync/sync_device.h"

namespace voma {

struct ClaimedBook {
  std::string bookId;
  std::string serverUrl;
  std::string tlsPin;
  std::string role;
  std::string memberId;  // empty when the package names none
  std::vector<GrantRow> accounts;
  std::map<std::string, std::string> deks;  // bucket id -> Base64 key
  std::vector<PermissionGroup> groups;      // with the package's book id

  std::vector<std::string> groupIds() const;
};

// The package opened with this device's key, when it opens and passes the checks
// against the server address and pin it was fetched with; nothing otherwise.
std::optional<ClaimedBook> claimedFromPackage(const SyncDevice& device, const std::string& packageBase64,
                                              const std::string& polledServer, const std::string& polledPin);

// The packages the server holds for this device, opened; empty on any failure.
QCoro::Task<std::vector<ClaimedBook>> pendingInvites(CloudSyncClient& client, std::string serverUrl, std::string pin);

// One claimed book per book id, the later package in the place of the first.
std::vector<ClaimedBook> pickPendingInvites(const std::vector<ClaimedBook>& claimed);

// Replaces the book's sync state by a joined one holding the claimed keys; takes
// the book's exclusive section and completes once it is saved.
QCoro::Task<void> rememberJoin(CloudSyncClient& client, std::string bookId, std::map<std::string, std::string> deks);

}  // namespace voma
