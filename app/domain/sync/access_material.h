#pragma once
// What a cloud book hands the sync layer so that each member's devices see exactly
// what the member may see: the owner's own access list, one access list per other
// member device ("acl-" + device id), the ids of those buckets, the documents a
// member may use, whether this device keys an account, and two fingerprints: one
// of all access material (so an unchanged repair is skipped) and one of the shape
// of members and groups (so a pulled set-up can tell that access changed).
// Pure: the state gathers the inputs at the moment of each call.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book_features.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "domain/sync/device_registration.h"
#include "domain/sync/sync_book_args.h"

namespace voma {

struct BookAccessInputs {
  std::string bookId;
  std::string deviceId;  // this device
  std::vector<Account> accounts;
  std::vector<PermissionGroup> groups;  // the book's groups, preset duplicates collapsed
  std::vector<Merchant> merchants;
  std::vector<DocPipeline> pipelines;
  BookFeatures features;
  BookFx fx;
  std::vector<Person> members;
  std::vector<OpRecord> records;          // the book's change history
  std::vector<OwnerDevice> ownerDevices;  // the book's, dropped ones included
  std::vector<BookDoc> docs;
  Json catalogPlain;
  std::set<std::string> keyedBuckets;                  // buckets whose key this device holds
  std::map<std::string, std::string> syncedDocDigests;  // document id -> digest the server holds
  std::set<std::string> enrollingDevices;              // devices of queued enrolments
  std::optional<std::string> creatorDevice;            // the device the book id names
  bool meOwns = false;
  bool meManages = false;
  bool cloudInitializing = false;
  bool joined = false;
  bool root = false;  // a joined book this device keeps the keys of
  std::function<bool(const Person&, const BookDoc&)> docVisible;
  std::function<bool(const BookDoc&)> docFilesPending;
};

Json aclPlainFor(const BookAccessInputs& in, const Person& person);
// The owner's own material when this device's member owns the book.
std::optional<Json> ownAclPlain(const BookAccessInputs& in);
std::vector<MemberAclPlain> memberAclEntries(const BookAccessInputs& in);
std::set<std::string> memberAclIds(const BookAccessInputs& in);
// In insertion order, without repeats.
std::vector<std::string> ownerAclIds(const BookAccessInputs& in);
bool keysAccount(const BookAccessInputs& in, const std::string& accountId);
// Sorted by document id.
std::vector<GrantRow> docAccessFor(const BookAccessInputs& in, const Person& person, bool publishedOnly = false);
// The digest a pushed document record has on the server.
std::string docSyncDigest(const BookDoc& doc);
std::string accessPrint(const BookAccessInputs& in);
std::string accessShape(const BookAccessInputs& in);

}  // namespace voma
