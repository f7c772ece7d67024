#pragma once
// Registering another device on a book's server: the buckets it gets with their
// caps, every bucket key wrapped to the device, and the server's answers that
// decide what may be sent (its account key protocol, whether it can hold document
// grants until a key holder supplies the key). Shared by granting a member's
// device its rights and by enrolling a new device.
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "domain/common/json.h"
#include "domain/pairing/device_code.h"
#include "domain/sync/sync_book_keys.h"
#include "domain/sync/sync_transport.h"

namespace voma {

// A bucket and the cap on it, "read" or "write".
struct GrantRow {
  std::string cap;
  std::string id;
  bool operator==(const GrantRow&) const = default;
};

// A bucket to grant, with its type: "header", "account", "doc", "acl" or "catalog".
struct TargetRow {
  std::string cap;
  std::string id;
  std::string type;
};

bool grantCapOk(const std::string& cap);
bool bookCapOk(const std::string& bookCap);
// The key held for the bucket, when it is a non-empty text.
bool holdsKey(const BucketKeys& keys, const std::string& bucketId);

// Every row's bucket key wrapped to the device's X25519 key (Base64), in row order,
// each on a worker; an unusable public key or bucket key throws "invalid".
QCoro::Task<std::vector<std::string>> wrapRowKeys(std::vector<TargetRow> rows, BucketKeys keys, std::string encPub);

// The body of "PUT devices/<id>": the card's keys, caps, account access, pending
// documents, then one bucket, grant (epoch 1) and wrapped key per row.
Json registrationBody(const DeviceCard& card, const std::string& bookCap, const std::string& memberId,
                      Json accountAccess, const std::vector<GrantRow>& pendingDocs,
                      const std::vector<TargetRow>& rows, const std::vector<std::string>& wraps);

QCoro::Task<SyncReply> putRegistration(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                       std::string targetId, Json body);

// "GET grants": "accountKeyProtocol" becomes 2 when the server says so, else 0 (in
// the state held here; saved with it by the caller). The server's word on failure.
QCoro::Task<std::optional<std::string>> discoverAccountProtocol(CloudSyncClient& client, SyncBookPlace place,
                                                                SyncDevice device, Json& state);

// Whether the server can hold document grants until a key holder supplies the
// key: none when it can, "need_sync" when it cannot (404), else the server's word.
QCoro::Task<std::optional<std::string>> checkPendingDocSupport(CloudSyncClient& client, SyncBookPlace place,
                                                               SyncDevice device);

bool accountKeyProtocol2(const Json& state);

// The state's "deks" entries whose value is a text.
BucketKeys heldBucketKeys(const Json& state);

}  // namespace voma
