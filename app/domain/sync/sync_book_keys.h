#pragma once
// What a sync round asks of the book's keys and grants on the server: the book's
// devices, this device's granted bucket keys, placing approval documents' buckets,
// answering other devices' key requests. `ServerBookKeys` does it against the
// server; tests hand the round a double. Maps of bucket keys and self wraps hold
// standard Base64 text by bucket id and are changed in place; the state is the
// book's sync state object, saved only where a call says so.
#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/sync/sync_device.h"

namespace voma {

class CloudSyncClient;
struct MemberAccess;

using BucketKeys = std::map<std::string, std::string>;  // bucket id -> Base64 32-byte key
using SelfWraps = std::map<std::string, std::string>;   // bucket id -> Base64 wrap to this device

// The server and pin a round talks to, and the book.
struct SyncBookPlace {
  std::string bookId;
  std::string server;
  std::string pin;
};

struct GrantMerge {
  std::set<std::string> added;                   // buckets whose key arrived in this merge
  std::map<std::string, std::string> caps;       // bucket id -> "read" or "write"
  std::optional<std::set<std::string>> granted;  // buckets with a wrap; none when not listed
  bool moved = false;                            // a held key was replaced
  std::optional<std::string> owner;              // the server's owner device
};

struct KeyRepair {
  std::optional<std::string> error;
  bool supported = true;
};

struct DocBucketPlan {
  std::map<std::string, std::set<std::string>> docDevices;
  std::map<std::string, std::set<std::string>> docMembers;
  std::vector<BookDoc> docs;
};

class SyncBookKeys {
 public:
  virtual ~SyncBookKeys() = default;

  // Device id -> X25519 public key (Base64), plus "<id>|admin" for admin devices;
  // empty on any failure.
  virtual QCoro::Task<std::map<std::string, std::string>> bookDevices(CloudSyncClient& client, SyncBookPlace place,
                                                                      SyncDevice device) = 0;
  virtual QCoro::Task<GrantMerge> mergeGrantedDeks(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                                   bool dropUngrantedAccounts, Json& state, BucketKeys& keys,
                                                   SelfWraps& wraps) = 0;
  // An error word, or none once every new document has its bucket.
  virtual QCoro::Task<std::optional<std::string>> placeDocBuckets(CloudSyncClient& client, SyncBookPlace place,
                                                                  SyncDevice device, DocBucketPlan plan, Json& state,
                                                                  BucketKeys& keys) = 0;
  virtual QCoro::Task<KeyRepair> repairBucketKeys(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                                  Json& state, BucketKeys& keys) = 0;
  // One member device's grants and keys, registered when its fingerprint changed
  // (member_access.h); an error word, or none.
  virtual QCoro::Task<std::optional<std::string>> registerMember(CloudSyncClient& client, SyncBookPlace place,
                                                                 SyncDevice device, MemberAccess access, Json& state,
                                                                 BucketKeys& keys);
};

// Notes the server's owner device in the state (and, in a joined book, whether this
// device keeps it); true when the owner or the keeper flag changed. Saves nothing.
bool syncNoteOwner(Json& state, const std::optional<std::string>& owner, const std::string& deviceId);

// The stored bucket list names exactly the wanted bucket ids.
bool sameSyncBuckets(const Json& stored, const std::vector<std::string>& wantedIds);

}  // namespace voma
