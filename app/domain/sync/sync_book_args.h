#pragma once
// Everything the state hands one phase of a book's sync round: the book's records
// as they are now, its queue, and the callbacks through which the round reports
// progress, records what it sends and applies what it pulls. The round reads
// these across its waits; the caller keeps them unchanged while it runs.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/category.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"
#include "domain/sync/member_access.h"
#include "domain/sync/sync_outbox_items.h"
#include "domain/sync/sync_report.h"

namespace voma {

// A member's access list kept on the server in its own bucket ("acl-" + device id).
struct MemberAclPlain {
  std::string bucketId;
  Json plain;  // an acl_put record
};

using SyncProgress = std::function<void(std::int64_t done, std::int64_t total)>;

struct SyncBookArgs {
  CloudSyncPhase phase = CloudSyncPhase::pull;
  Book book;
  std::vector<Account> accounts;
  std::vector<Category> categories;
  // Shared with the caller, which compares them with the entries as they are
  // once the push is accepted, and with the workers that make their texts.
  std::shared_ptr<const std::vector<Tx>> txs = std::make_shared<const std::vector<Tx>>();
  std::vector<BookDoc> docs;
  std::vector<OpRecord> changeRecords;
  std::vector<SyncVoid> voids;

  std::optional<Json> aclPlain;            // the owner's own acl_put, push phase only
  std::optional<Json> catalogPlain;        // the catalog_put, when "catalog" is queued
  std::optional<std::set<std::string>> catalogEdits;  // none: every entry
  std::optional<std::string> coverFileId;
  std::map<std::string, std::set<std::string>> docDevices;  // queued document -> device ids
  std::map<std::string, std::set<std::string>> docMembers;  // queued document -> member ids
  std::vector<MemberAclPlain> memberAcls;
  // Push phase, on a device that owns or manages the book: every other member
  // device's rights on the server, registered where they changed.
  std::vector<MemberAccess> memberAccess;
  std::vector<Json> ownerRoster;           // {id, code, name, kind} entries, owner's push only
  std::vector<std::string> queueKeys;      // the book's queue in queue order (a set: no repeats)
  std::set<std::string> protectedKeys;     // local changes a pull must not overwrite
  std::set<std::string> sharedKeyIds;      // buckets whose keys catalog_keys hands on
  bool isOwner = false;                    // false in the pull phase
  bool pushesCatalog = false;              // false in the pull phase

  // Push phase.
  SyncProgress onPrepareProgress;
  SyncProgress onPushProgress;
  std::function<QCoro::Task<void>(std::vector<std::string> keys)> onSending;
  // Pull phase.
  SyncProgress onPullProgress;
  std::function<QCoro::Task<void>(const Json& record)> onPulled;  // the writer's device id added
  std::function<QCoro::Task<void>()> onPageStored;         // throws SyncLocked when it cannot write
};

}  // namespace voma
