#pragma once
// Giving one device of a member exactly the grants and bucket keys the member's
// rights allow, in one registration on the book's server. A registration is sent
// only when the device's access fingerprint differs from the one stored after its
// last successful registration, so a round in which no rights changed sends nothing.
#include <QCoro/QCoroTask>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/records/book.h"
#include "domain/sync/device_registration.h"

namespace voma {

struct MemberAccess {
  std::string accountCap;               // "read" or "write"
  std::vector<GrantRow> accountGrants;  // the accounts the member may use
  bool allAccounts = false;
  std::string bookCap;  // "read", "write", "admin" or "sub-admin"
  DeviceCard card;
  std::vector<GrantRow> docGrants;
  std::string memberId;
  bool ownsOwnAcl = false;                // the device is the owner's recorded device
  std::set<std::string> sharedAclIds;     // access lists administrators share
  bool administers = false;
  std::optional<std::set<std::string>> accountScope;  // accounts named by the member's groups
};

// The lines that name everything a registration of the device would carry.
struct AccessPrintParts {
  const MemberAccess& access;
  std::vector<GrantRow> accountGrants;  // sorted by id
  std::string headerCap;
  bool noAcl = false;
  std::vector<GrantRow> docTargets;   // keyed here, sorted by id
  std::vector<GrantRow> pendingDocs;  // not keyed here, in the given order
  bool catalog = false;
  std::vector<std::string> shares;    // sorted
};
std::string accessFingerprint(const AccessPrintParts& parts);

// Registers the device inside a round that already holds the book's exclusive
// section, on the round's working state and keys, which take the new access-list
// key and the fingerprint only on success (and are saved then). Never throws.
QCoro::Task<std::optional<std::string>> registerMemberAccess(CloudSyncClient& client, SyncBookKeys& bookKeys,
                                                             SyncBookPlace place, SyncDevice device,
                                                             MemberAccess access, Json& state, BucketKeys& keys);

// The same on its own: takes the book's exclusive section and its stored sync
// state. None on success, also when nothing needed sending.
QCoro::Task<std::optional<std::string>> putMemberAccess(CloudSyncClient& client, Book book, MemberAccess access);

}  // namespace voma
