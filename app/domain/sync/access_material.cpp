/*
 * Works out, from one set of inputs, which access list goes to which device, which documents a
 * person may read or write, and two fingerprints of the result. The lists for member devices are
 * made in two passes, the owner's devices first and the other members' after, with a set of served
 * ids carried between them. The fingerprint of all material is built from the same functions that
 * produce the owner's list and the document grants, so it follows their rules.
 */
#include "domain/sync/access_material.h"

#include <algorithm>

#include "domain/pairing/member_device.h"
#include "domain/sync/acl_sync.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

namespace voma {
namespace {

// These go into the lists made by aclPlainFor; the lists memberAclEntries makes for other members
// carry no records.
std::vector<OpRecord> memberRecords(const BookAccessInputs& in) {
  std::vector<OpRecord> records;
  for (const OpRecord& record : in.records) {
    if (record.scope == "member") records.push_back(record);
  }
  return records;
}

Json materialOf(const BookAccessInputs& in, const std::vector<Person>& members, const Person& person,
                const std::vector<OpRecord>& records) {
  return aclSyncPlain(in.accounts, in.features, in.fx, in.groups, in.merchants, members, in.pipelines, person, records);
}

// The given person replaces the entry with the same id, so a list can be made for a changed or new
// member before the inputs hold it.
std::vector<Person> withMember(std::vector<Person> members, const Person& person) {
  const auto found = std::find_if(members.begin(), members.end(), [&](const Person& m) { return m.id == person.id; });
  if (found == members.end()) {
    members.push_back(person);
  } else {
    *found = person;
  }
  return members;
}

std::optional<Person> currentOwner(const BookAccessInputs& in) {
  if (!in.meOwns) return std::nullopt;
  for (const Person& member : in.members) {
    if (member.role == MemberRole::owner) return member;
  }
  return std::nullopt;
}

// A device with an open invitation whose access list has no key here yet.
bool waiting(const BookAccessInputs& in, const std::string& deviceId, std::int64_t inviteExpiresAt) {
  return inviteExpiresAt > 0 && !in.keyedBuckets.count("acl-" + deviceId);
}

// A device with an invitation set becomes servable once keyedBuckets holds its "acl-" id. This
// device itself is left out.
bool servable(const BookAccessInputs& in, const std::string& id, std::int64_t inviteExpiresAt) {
  return looksLikeDeviceId(id) && id != in.deviceId && !waiting(in, id, inviteExpiresAt);
}

}  // namespace

Json aclPlainFor(const BookAccessInputs& in, const Person& person) {
  return materialOf(in, withMember(in.members, person), person, memberRecords(in));
}

std::optional<Json> ownAclPlain(const BookAccessInputs& in) {
  const std::optional<Person> owner = currentOwner(in);
  if (!owner) return std::nullopt;
  return aclPlainFor(in, *owner);
}

std::vector<MemberAclPlain> memberAclEntries(const BookAccessInputs& in) {
  std::vector<MemberAclPlain> entries;
  // Starting from the enrolling devices makes both passes below skip them.
  std::set<std::string> served = in.enrollingDevices;
  if (const std::optional<Person> owner = currentOwner(in)) {
    const Json material = aclPlainFor(in, *owner);
    // A device also bound to another member must not get the owner's material, so these ids are
    // collected before the owner's devices are walked.
    std::set<std::string> memberDevices;
    for (const Person& member : in.members) {
      if (member.role == MemberRole::owner) continue;
      for (const MemberDevice& device : member.boundDevices()) memberDevices.insert(device.id);
    }
    for (const MemberDevice& device : owner->boundDevices()) {
      if (!servable(in, device.id, device.inviteExpiresAt) || memberDevices.count(device.id)) continue;
      // The insertion succeeds once per id, so a device found both here and in ownerDevices gets
      // one entry.
      if (served.insert(device.id).second) entries.push_back({"acl-" + device.id, material});
    }
    for (const OwnerDevice& device : in.ownerDevices) {
      if (device.dropped || device.revoked || !servable(in, device.cloudId, device.inviteExpiresAt)) continue;
      if (memberDevices.count(device.cloudId)) continue;
      if (served.insert(device.cloudId).second) entries.push_back({"acl-" + device.cloudId, material});
    }
  }
  for (const Person& member : in.members) {
    if (member.role == MemberRole::owner) continue;
    for (const MemberDevice& device : member.boundDevices()) {
      // served is read but not added to here; adding the id would drop the second material of a
      // device bound to two members.
      if (!servable(in, device.id, device.inviteExpiresAt) || served.count(device.id)) continue;
      // A device bound to two members receives both materials.
      entries.push_back({"acl-" + device.id, materialOf(in, in.members, member, {})});
    }
  }
  return entries;
}

// Wider than memberAclEntries: devices that are waiting, enrolling or this very one are listed
// too, since servable is not asked.
std::set<std::string> memberAclIds(const BookAccessInputs& in) {
  std::set<std::string> ids;
  for (const Person& member : in.members) {
    if (member.role == MemberRole::owner) continue;
    for (const MemberDevice& device : member.boundDevices()) {
      if (looksLikeDeviceId(device.id)) ids.insert("acl-" + device.id);
    }
  }
  return ids;
}

// Revoked devices stay in this list and dropped ones do not, whereas memberAclEntries passes over
// both kinds in ownerDevices.
std::vector<std::string> ownerAclIds(const BookAccessInputs& in) {
  std::vector<std::string> ids;
  const auto add = [&ids](const std::string& deviceId) {
    if (!looksLikeDeviceId(deviceId)) return;
    const std::string id = "acl-" + deviceId;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  add(in.deviceId);
  if (in.creatorDevice) add(*in.creatorDevice);
  for (const Person& member : in.members) {
    if (member.role != MemberRole::owner) continue;
    for (const MemberDevice& device : member.boundDevices()) add(device.id);
  }
  for (const OwnerDevice& device : in.ownerDevices) {
    if (!device.dropped) add(device.cloudId);
  }
  return ids;
}

// The tests run from strongest to weakest: a key already held, the right to manage, an owner's
// book still being set up in the cloud, then the history of the account. Without an "add" record
// an owner keys it, but in a joined book only when root is set.
bool keysAccount(const BookAccessInputs& in, const std::string& accountId) {
  if (in.keyedBuckets.count(accountId)) return true;
  if (!in.meManages) return false;
  if (in.meOwns && in.cloudInitializing) return true;
  bool added = false;
  bool byMe = false;
  const bool meIsDevice = looksLikeDeviceId(in.deviceId);
  for (const OpRecord& record : in.records) {
    if (record.scope != "account" || record.action != "add" || record.subjectId != accountId) continue;
    added = true;
    // When this device's id does not look like a device id, records without a deviceId count as
    // its own. One matching record is enough.
    byMe = byMe || (meIsDevice ? record.deviceId == in.deviceId : !record.deviceId.has_value());
  }
  // A recorded addition settles the answer even for the owner: an account added by another device
  // alone gives false here.
  if (added) return byMe;
  if (!in.meOwns) return false;
  return in.joined ? in.root : true;
}

std::string docSyncDigest(const BookDoc& doc) { return syncPlainDigest(syncPlainJson(docSyncPlain(doc))); }

std::vector<GrantRow> docAccessFor(const BookAccessInputs& in, const Person& person, bool publishedOnly) {
  std::vector<GrantRow> grants;
  for (const BookDoc& doc : in.docs) {
    // An unset docVisible grants nothing; calling an empty std::function would throw.
    if (doc.bookId != in.bookId || !in.docVisible || !in.docVisible(person, doc)) continue;
    const auto synced = in.syncedDocDigests.find(doc.id);
    if (publishedOnly && synced == in.syncedDocDigests.end()) continue;
    const bool open = doc.status == BookDocStatus::pending || doc.status == BookDocStatus::returned;
    // The test for a missing digest must precede the use of synced->second. A document neither
    // pending nor returned gets "read" once its files are ready, its digest equals the synced one
    // and no files are pending; a local edit changes the digest and brings back "write".
    const bool moving = !doc.filesReady || synced == in.syncedDocDigests.end() || synced->second != docSyncDigest(doc) ||
                        (in.docFilesPending && in.docFilesPending(doc));
    grants.push_back({open || moving ? "write" : "read", doc.id});
  }
  // A fixed order keeps accessPrint the same when the documents merely change places.
  std::stable_sort(grants.begin(), grants.end(), [](const GrantRow& a, const GrantRow& b) { return a.id < b.id; });
  return grants;
}

std::string accessPrint(const BookAccessInputs& in) {
  const std::optional<Json> own = ownAclPlain(in);
  Json docs = Json::array();
  for (const Person& member : in.members) {
    Json row = Json::array({member.id});
    // Passing true leaves unpublished documents out of the print. A member m1 who may read
    // document d1 gives the row ["m1","d1:read"].
    for (const GrantRow& grant : docAccessFor(in, member, true)) row.push_back(grant.id + ":" + grant.cap);
    docs.push_back(std::move(row));
  }
  Json owners = Json::array();
  for (const OwnerDevice& device : in.ownerDevices) {
    owners.push_back(Json::array({device.id, device.cloudId, device.deviceCode, device.revoked, device.dropped,
                                  device.inviteExpiresAt}));
  }
  Json print = Json::object();
  // Null when this device's member does not own the book.
  print["acl"] = own ? *own : Json();
  print["catalog"] = in.catalogPlain;
  print["keyed"] = Json(in.keyedBuckets);  // a set: sorted
  print["docs"] = std::move(docs);
  print["owners"] = std::move(owners);
  return syncPlainDigest(print.dump());
}

// The text itself is returned, not a digest, and it follows the order of members and groups, so a
// reordering also counts as a change.
std::string accessShape(const BookAccessInputs& in) {
  Json shape = Json::array();
  for (const Person& member : in.members) shape.push_back(member.toJson());
  for (const PermissionGroup& group : in.groups) shape.push_back(group.toJson());
  return shape.dump();
}

}  // namespace voma
