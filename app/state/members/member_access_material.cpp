// The access material of a cloud book for the sync layer, gathered from the
// state at the moment of each call; the rules themselves are pure
// (domain/sync/access_material.h). Nothing here is stored.
#include "domain/pairing/device_code.h"
#include "domain/pairing/member_device.h"
#include "domain/sync/access_material.h"
#include "domain/sync/member_access.h"
#include "domain/sync/owner_roster.h"
#include "domain/sync/upload_plan.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// Copies one book's entry out of a per-book map, or returns a default-built Entry when the book
// has none. Searching with find keeps the lookup free of side effects: asking about an unknown
// book adds nothing to the map.
template <class Entry>
Entry entryOf(const std::map<std::string, Entry>& byBook, const std::string& bookId) {
  const auto found = byBook.find(bookId);
  return found == byBook.end() ? Entry{} : found->second;
}

}  // namespace

// Takes a by-value snapshot of what the access rules read about one book. The row tables hold rows
// of several books side by side, so each is filtered by bookId. The catalog text is not filled in
// here; accessPrint adds it on its own copy.
BookAccessInputs BookMembers::accessInputs(const std::string& bookId) const {
  BookAccessInputs in;
  in.bookId = bookId;
  in.deviceId = device_().deviceId;
  in.accounts = visibleAccountsOf(bookId);
  in.groups = groupsOf(bookId);
  const BookRows& rows = core_.rows();
  for (const Merchant& merchant : rows.merchants) {
    if (merchant.bookId == bookId) in.merchants.push_back(merchant);
  }
  for (const DocPipeline& route : rows.pipelines) {
    if (route.bookId == bookId) in.pipelines.push_back(route);
  }
  in.features = entryOf(rows.features, bookId);
  in.fx = entryOf(rows.fx, bookId);
  in.members = membersOf(bookId);
  in.records = entryOf(rows.history, bookId);
  for (const OwnerDevice& owner : rows.ownerDevices) {
    if (owner.bookId == bookId) in.ownerDevices.push_back(owner);
  }
  for (const BookDoc& doc : rows.docs) {
    if (doc.bookId == bookId) in.docs.push_back(doc);
  }
  // A book that was never noted keeps the field as it was built, rather than being assigned
  // anything.
  if (const auto keyed = keyedBuckets_.find(bookId); keyed != keyedBuckets_.end()) in.keyedBuckets = keyed->second;
  if (const auto synced = syncedDocDigests_.find(bookId); synced != syncedDocDigests_.end()) {
    in.syncedDocDigests = synced->second;
  }
  if (core_.bookById(bookId)) in.creatorDevice = recordedOwnerDevice(bookId);
  in.meOwns = isOwnerOf(bookId);
  in.meManages = managesBook(bookId);
  if (const Book* book = core_.bookById(bookId)) in.cloudInitializing = book->cloudInitializing;
  in.joined = core_.isJoinedBook(bookId);
  in.root = core_.keepsKeysFor(bookId);
  // This callback reads the state when it is called, unlike the copied lists, and it holds this
  // object by pointer, so the inputs must not outlive it.
  in.docVisible = [this](const Person& person, const BookDoc& doc) { return docVisibleTo(person, doc); };
  // The uploads are fetched once, when the callback is made, so every document is judged against
  // the same list.
  in.docFilesPending = [ups = core_.sync().uploadsOf(bookId)](const BookDoc& doc) {
    return voma::docFilesPending(doc, ups);
  };
  return in;
}

bool BookMembers::keysAccount(const std::string& bookId, const std::string& accountId) const {
  // The namespace has to be spelled out: the method of the same name would otherwise hide the free
  // function.
  return voma::keysAccount(accessInputs(bookId), accountId);
}

std::string BookMembers::accessPrint(const std::string& bookId) const {
  BookAccessInputs in = accessInputs(bookId);
  // The catalog record as the sync host writes it; reading it changes nothing.
  in.catalogPlain = core_.catalogPlain(bookId);
  return voma::accessPrint(in);
}

std::string BookMembers::accessShape(const std::string& bookId) const {
  return voma::accessShape(accessInputs(bookId));
}

void BookMembers::noteKeyedBuckets(const std::string& bookId, std::set<std::string> buckets) {
  // Replaces the earlier set as a whole, whereas noteSyncedDocs merges into what is already there.
  keyedBuckets_[bookId] = std::move(buckets);
}

std::map<std::string, std::string> BookMembers::syncedDocDigests(const std::string& bookId) const {
  return entryOf(syncedDocDigests_, bookId);
}

void BookMembers::noteSyncedDocs(const std::string& bookId, const std::map<std::string, std::string>& docDigests) {
  std::map<std::string, std::string>& synced = syncedDocDigests_[bookId];
  // The doc keys sit together among a whole book's: walked from their first.
  for (auto at = docDigests.lower_bound("doc:"); at != docDigests.end() && at->first.starts_with("doc:"); ++at) {
    // The four characters of "doc:" are cut off, so "doc:d7" is stored under "d7". Digests of
    // documents absent from this call stay as they were.
    synced[at->first.substr(4)] = at->second;
  }
}

// Plans one entry per usable device, not per member: a member with two devices gives two entries
// that differ only in the card and in ownsOwnAcl. The plan is empty when the book is unknown, not
// on a server or not managed by this user.
std::vector<MemberAccess> BookMembers::memberAccessPlan(const std::string& bookId) const {
  std::vector<MemberAccess> plan;
  const Book* book = core_.bookById(bookId);
  if (!book || !core_.livesOnServer(bookId) || !managesBook(bookId)) return plan;
  const BookAccessInputs in = accessInputs(bookId);
  const bool meOwns = in.meOwns;
  const std::set<std::string> memberAcls = memberAclIds(in);
  std::set<std::string> adminAcls = memberAcls;
  for (const std::string& id : ownerAclIds(in)) adminAcls.insert(id);
  for (const Person& member : in.members) {
    const bool owner = member.role == MemberRole::owner;
    // A manager who is not an owner plans nothing for the owners.
    if (owner && !meOwns) continue;
    MemberAccess access;
    access.accountCap = owner ? "write" : accountCapForGroups(member.permGroupIds, bookId);
    access.bookCap = owner ? "admin" : bookCapForGroups(member.permGroupIds, bookId);
    access.administers = owner || access.bookCap == "sub-admin";
    for (const std::string& id : accountIdsFor(bookId, member)) access.accountGrants.push_back({access.accountCap, id});
    const std::vector<PermissionGroup> groups = selectedGroups(bookId, member.permGroupIds);
    access.allAccounts = owner;
    // The scope is the union of the groups' accounts: {a, b} and {b, c} give {a, b, c}. Without a
    // selected group it stays unset, which differs from an empty scope.
    if (!groups.empty()) {
      std::set<std::string> scope;
      for (const PermissionGroup& group : groups) {
        access.allAccounts = access.allAccounts || group.allAccounts;
        scope.insert(group.accountIds.begin(), group.accountIds.end());
      }
      access.accountScope = std::move(scope);
    }
    access.docGrants = docAccessFor(in, member, true);
    access.memberId = member.id;
    // An owner's book capability is "admin", so the sub-admin line below cannot overwrite this
    // wider set.
    if (owner) access.sharedAclIds = adminAcls;
    if (access.bookCap == "sub-admin") access.sharedAclIds = memberAcls;
    for (const MemberDevice& bound : member.boundDevices()) {
      if (!looksLikeDeviceId(bound.id) || bound.id == device_().deviceId) continue;
      const std::optional<DeviceCard> card = parseDeviceCard(bound.code);
      // The stored card must parse and name the very device it is bound to; otherwise the device
      // gets no entry.
      if (!card || card->deviceId != bound.id) continue;
      MemberAccess forDevice = access;
      forDevice.card = *card;
      // Without a recorded owner device, the owner's device named by the member id keeps its list.
      forDevice.ownsOwnAcl = in.creatorDevice ? *in.creatorDevice == bound.id : owner && bound.id == member.id;
      plan.push_back(std::move(forDevice));
    }
  }
  return plan;
}

}  // namespace voma
