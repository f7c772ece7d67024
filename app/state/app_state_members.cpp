// Members of the books and the member this device is in each of them.
#include <QSettings>
#include <algorithm>

#include "domain/access/self_member.h"
#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "state/app_state.h"
#include "state/preferences.h"

namespace voma {
namespace {

// Preference entry holding a JSON object from book id to member id, written by saveActors_ and
// read back by loadActors_.
constexpr const char* kActorKey = "voma_book_actor";
// A placeholder: an owner with this name counts as unnamed, so the profile may still replace it.
constexpr const char* kSeedName = "我";

std::string trimmed(std::string_view text) { return std::string(trimWhiteSpace(text)); }

// True when the owner has a name other than blank or the placeholder; withSelfProfile then leaves
// the record alone.
bool ownerNamed(const Person& person) {
  const std::string name = trimmed(person.name);
  return !name.empty() && name != kSeedName;
}

// The result points into the given list, so callers keep that list in a local variable while they
// use it. Null when nothing matches.
template <class Test>
const Person* firstWhere(const std::vector<Person>& people, Test test) {
  const auto it = std::find_if(people.begin(), people.end(), test);
  return it == people.end() ? nullptr : &*it;
}

}  // namespace

// Replaces the whole list in memory and does nothing else: notifying, writing and marking ids
// stale are left to the caller.
void AppState::setMembers(const std::string& bookId, const std::vector<Person>& people) {
  membersByBook_[bookId] = people;
}

std::optional<Person> AppState::person(const std::string& memberId) const {
  const auto people = membersOf(currentBookId);
  if (const Person* found = firstWhere(people, [&](const Person& p) { return p.id == memberId; })) return *found;
  return std::nullopt;
}

// Collects what matchSelf needs to find this device among the members. The actor is set only when
// one is remembered for the book.
SelfKeys AppState::selfKeys_(const std::string& bookId) const {
  SelfKeys keys;
  keys.deviceId = device.deviceId;
  if (const auto actor = bookActor_.find(bookId); actor != bookActor_.end()) keys.actorId = actor->second;
  const Book* book = bookById(bookId);
  // An unknown book or a joined one does not count as this device's own, even if the joined one is
  // local.
  keys.ownLocalBook = book && book->mode == BookMode::local && !joinedBooks_.contains(bookId);
  return keys;
}

// Ends in one of three ways: the matched member, an owner built by soleOwner when the match
// reports an unlisted owner, or a viewer made on the spot. Callers therefore always get a person,
// but not always one that is in the list.
Person AppState::meOf(const std::string& bookId) const {
  const auto people = membersOf(bookId);
  const SelfMatch match = matchSelf(people, selfKeys_(bookId));
  if (match.member) return *match.member;
  if (match.unlistedOwner) return soleOwner();
  // Stored nowhere: a device without a member record in a book has no rights there.
  Person viewer;
  viewer.id = device.deviceId;
  viewer.name = device.name;
  viewer.role = MemberRole::viewer;
  viewer.color = 0;
  viewer.devices = std::vector<MemberDevice>{};
  return viewer;
}

// Accepts more than the id of meOf, since one person can appear under a member id or a device id.
// An empty id is never me.
bool AppState::isMe(const std::string& memberId, const std::optional<std::string>& bookId) const {
  if (memberId.empty()) return false;
  const std::string& book = bookId ? *bookId : currentBookId;
  const Person me = meOf(book);
  if (memberId == me.id) return true;
  const auto people = membersOf(book);
  if (const Person* other = firstWhere(people, [&](const Person& p) { return p.id == memberId; })) {
    return other->role == me.role && other->ownsDevice(device.deviceId);
  }
  // Reached only for ids outside the member list, which can still be those of my devices.
  return memberId == device.deviceId || me.ownsDevice(memberId);
}

bool AppState::isBookOwner() const { return isOwnerOf_(currentBookId); }

// Builds an owner record without storing it. The name comes from the profile, then from a member
// known by this device, then from the device itself; the icon and the colour follow the profile
// first as well.
Person AppState::soleOwner() const {
  const std::string& self = device.deviceId;
  const auto people = membersOf(currentBookId);
  const Person* known =
      firstWhere(people, [&](const Person& p) { return p.id == self || p.ownsDevice(self); });
  Person owner;
  if (hasProfile_ && !profileName_.empty()) {
    owner.name = profileName_;
  } else if (known && !trimmed(known->name).empty()) {
    owner.name = trimmed(known->name);
  } else {
    // The given name as this device holds it; the profile topic makes one when there is none.
    owner.name = trimmed(device.name);
  }
  // Without a profile, a known member keeps its colour; with neither, the profile's colour field
  // is used as it stands.
  owner.color = hasProfile_ || !known ? profileColor_ : known->color;
  if (hasProfile_ && !profileIcon_.empty()) {
    owner.icon = profileIcon_;
  } else if (known && !trimmed(known->icon).empty()) {
    owner.icon = known->icon;
  } else {
    owner.icon = profileIcon_;
  }
  owner.id = self;
  owner.kind = DeviceKind::human;
  owner.role = MemberRole::owner;
  owner.deviceCode = device.deviceCode;
  owner.devices = std::vector<MemberDevice>{MemberDevice{self, device.deviceCode, 0}};
  // The alias follows the name, as stampOwnerAlias does for stored owners.
  owner.alias = owner.name;
  return owner;
}

std::vector<PermissionGroup> AppState::groupsOf(const std::string& bookId) const {
  std::vector<PermissionGroup> result;
  // The seed groups are collapsed over all books before the filter picks this one's.
  for (const PermissionGroup& group : collapseSeedGroups(permGroups_)) {
    if (group.bookId == bookId) result.push_back(group);
  }
  return result;
}

// Searches the stored groups of all books, without the collapsing that groupsOf does, and returns
// a copy of the first match.
std::optional<PermissionGroup> AppState::groupById(const std::string& groupId) const {
  const auto it = std::find_if(permGroups_.begin(), permGroups_.end(),
                               [&](const PermissionGroup& group) { return group.id == groupId; });
  if (it == permGroups_.end()) return std::nullopt;
  return *it;
}

// A group stored in a book's configuration belongs to that book, whatever id it
// carried: a group naming another book must not give rights there.
void AppState::setGroupsOf(const std::string& bookId, const std::vector<PermissionGroup>& groups) {
  // Groups of other books keep their order and the given ones follow. An empty list therefore
  // removes all groups of the book.
  std::vector<PermissionGroup> kept;
  std::copy_if(permGroups_.begin(), permGroups_.end(), std::back_inserter(kept),
               [&](const PermissionGroup& group) { return group.bookId != bookId; });
  for (PermissionGroup group : groups) {
    group.bookId = bookId;
    kept.push_back(std::move(group));
  }
  permGroups_ = std::move(kept);
  markIdsStale();
}

// For this device's own member the profile name wins over the stored one. An absent person gives
// an empty label.
std::string AppState::memberLabel(const std::optional<Person>& person) const {
  if (!person) return {};
  if (isMe(person->id)) {
    return profileName_.empty() ? person->name : profileName_;
  }
  return trimmed(aliasForOthers(person->alias, person->name, person->role == MemberRole::owner));
}

// Compares the alias with those of the other members of the current book. Pass the edited member's
// id as exceptId, or its present alias would be among the others.
std::optional<MemberAliasIssue> AppState::aliasIssue(const std::string& alias, const std::string& exceptId) const {
  std::vector<std::optional<std::string>> others;
  for (const Person& member : membersOf(currentBookId)) {
    if (member.id != exceptId) others.push_back(member.alias);
  }
  return memberAliasIssue(alias, others);
}

// Brings the stored alias of the owner in line with the profile name, or with the member name when
// the profile has none. Does nothing unless this device is the owner.
void AppState::stampOwnerAlias() {
  const Person me = meOf(currentBookId);
  if (me.role != MemberRole::owner) return;
  const std::string name = trimmed(trimWhiteSpace(profileName_).empty() ? me.name : profileName_);
  if (name.empty() || trimmed(me.alias.value_or("")) == name) return;
  std::vector<Person> people = membersOf(currentBookId);
  for (Person& member : people) {
    // An owner built by soleOwner may have no record in the list, which is then set back as it
    // was.
    if (member.id == me.id) member.alias = name;
  }
  setMembers(currentBookId, people);
}

Person AppState::withSelfProfile(const Person& person) const {
  const std::string& self = device.deviceId;
  const bool mine = person.id == self || person.ownsDevice(self);
  // The person comes back unchanged when there is no profile, when it is not this device's member,
  // or when it is an owner who already has a real name.
  if (!hasProfile_ || !mine || (person.role == MemberRole::owner && ownerNamed(person))) return person;
  Person applied = person;
  if (!profileName_.empty()) {
    applied.name = profileName_;
    if (person.role == MemberRole::owner) applied.alias = profileName_;
  }
  // Icon and colour are taken over even when the profile name is empty.
  applied.icon = profileIcon_;
  applied.color = profileColor_;
  return applied;
}

// The stored list replaces the one in memory; merging happens only within it, by id. For the ids
// a, b, a the result is a, b, with the later a in the first one's place.
void AppState::mergeMembers(const std::string& bookId, const std::vector<Person>& stored) {
  const std::string& self = device.deviceId;
  std::vector<Person> merged;
  for (const Person& each : stored) {
    Person member = each;
    // The general id "p-me" becomes this device's id before the search for duplicates, so such a
    // record and one already under the device id end up as one.
    if (member.id == "p-me" && self.starts_with("d")) {
      member.id = self;
      member.deviceCode = device.deviceCode;
    }
    const auto seen =
        std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.id == member.id; });
    if (seen != merged.end()) {
      *seen = std::move(member);
    } else {
      merged.push_back(std::move(member));
    }
  }
  // A record under the device's own id goes before one that merely lists the device, and only one
  // record receives the profile.
  auto mine = std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.id == self; });
  if (mine == merged.end()) {
    mine = std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.ownsDevice(self); });
  }
  if (mine != merged.end()) *mine = withSelfProfile(*mine);
  setMembers(bookId, merged);
  // Keeps a later hydrateMembers from running over the list just set.
  membersHydrated_ = true;
  markIdsStale();
}

// Records are typed once read, so the rebuild only settles what older records
// left open: no sync stamp, and a grant list where there was none.
void AppState::hydrateMembers() {
  if (membersHydrated_) return;
  // Set before the work, so a call arriving during the rebuild returns at once.
  membersHydrated_ = true;
  for (auto& [bookId, people] : membersByBook_) {
    for (Person& member : people) {
      member.at = 0;
      if (!member.grantedAccountIds) member.grantedAccountIds = std::vector<std::string>{};
    }
  }
  ensureLedgerDefaults();
}

// Members of older books without groups get the legacy write or view preset,
// by whether they held account grants. Joined books keep what their owner gave.
void AppState::migrateGrantsToGroups_() {
  for (auto& [bookId, people] : membersByBook_) {
    if (joinedBooks_.contains(bookId)) continue;
    for (Person& member : people) {
      // Members that have a group are passed over, so running this again changes nothing for them.
      if (member.role == MemberRole::owner || !member.permGroupIds.empty()) continue;
      // A member with at least one account grant gets the write preset, one without any gets the
      // view preset.
      member.permGroupIds = {member.accountGrants().empty() ? "pg-book-daily-view" : "pg-book-daily-write"};
    }
  }
}

// Entries marked as dropped stay stored but are left out here.
std::vector<OwnerDevice> AppState::ownerDevicesOf(const std::string& bookId) const {
  std::vector<OwnerDevice> result;
  std::copy_if(ownerDevices_.begin(), ownerDevices_.end(), std::back_inserter(result),
               [&](const OwnerDevice& each) { return each.bookId == bookId && !each.dropped; });
  return result;
}

void AppState::loadActors_() {
  const auto text = readPreferenceText(*prefs_, QString::fromLatin1(kActorKey));
  if (!text || text->empty()) return;
  try {
    const Json obj = Json::parse(*text);
    if (!obj.is_object()) return;
    // Cleared only once the text has parsed as an object, so damaged text leaves the map as it
    // was. Values that are not strings are skipped.
    bookActor_.clear();
    for (const auto& [bookId, memberId] : obj.items()) {
      if (memberId.is_string()) bookActor_[bookId] = memberId.get<std::string>();
    }
  } catch (const std::exception&) {
    // A damaged actor map is ignored; the members are found by device instead.
  }
}

QCoro::Task<> AppState::saveActors_() {
  // The whole map is written each time, so a book removed from it also disappears from the
  // preference.
  Json obj = Json::object();
  for (const auto& [bookId, memberId] : bookActor_) obj[bookId] = memberId;
  writePreference(*prefs_, QString::fromLatin1(kActorKey), QString::fromStdString(obj.dump()));
  co_return;
}

}  // namespace voma
