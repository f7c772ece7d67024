// Members of the books and the member this device is in each of them.
#include <QSettings>
#include <algorithm>

#include "domain/access/self_member.h"
#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "state/members/book_members.h"
#include "state/preferences.h"

namespace voma {
namespace {

constexpr const char* kActorKey = "voma_book_actor";
constexpr const char* kSeedName = "我";

std::string trimmed(std::string_view text) { return std::string(trimWhiteSpace(text)); }

// A blank name or the seed name counts as not chosen, so the profile may replace it; " Ann " is
// trimmed to "Ann" and counts as chosen.
bool ownerNamed(const Person& person) {
  const std::string name = trimmed(person.name);
  return !name.empty() && name != kSeedName;
}

// The pointer leads into `people`, so the caller must keep that vector alive and unchanged while
// using it. Callers therefore hold the list from `membersOf` in a local variable.
template <class Test>
const Person* firstWhere(const std::vector<Person>& people, Test test) {
  const auto it = std::find_if(people.begin(), people.end(), test);
  return it == people.end() ? nullptr : &*it;
}

}  // namespace

BookMembers::BookMembers(StateCore& core) : core_(core) {}

BookMembers::~BookMembers() { lifetime_.end(); }

// Hands out a copy, empty for an unknown book. Changing it has no effect until it goes back
// through `setMembers`.
std::vector<Person> BookMembers::membersOf(const std::string& bookId) const {
  const auto& byBook = core_.rows().members;
  const auto it = byBook.find(bookId);
  return it == byBook.end() ? std::vector<Person>{} : it->second;
}

void BookMembers::setMembers(const std::string& bookId, const std::vector<Person>& people) {
  core_.rows().members[bookId] = people;
}

// Searches the open book alone; an id from another book gives nothing.
std::optional<Person> BookMembers::person(const std::string& memberId) const {
  const auto people = membersOf(openBookId_());
  if (const Person* found = firstWhere(people, [&](const Person& p) { return p.id == memberId; })) return *found;
  return std::nullopt;
}

SelfKeys BookMembers::selfKeys(const std::string& bookId) const {
  SelfKeys keys;
  keys.deviceId = device_().deviceId;
  if (const auto actor = bookActor_.find(bookId); actor != bookActor_.end()) keys.actorId = actor->second;
  const Book* book = core_.bookById(bookId);
  // A joined book is not this device's own even in local mode, and an unknown book id gives false.
  keys.ownLocalBook = book && book->mode == BookMode::local && !core_.isJoinedBook(bookId);
  return keys;
}

Person BookMembers::meOf(const std::string& bookId) const {
  const auto people = membersOf(bookId);
  const SelfMatch match = matchSelf(people, selfKeys(bookId));
  if (match.member) return *match.member;
  // The owner of a local book may have no record in the list; the record is then built from the
  // profile and not stored.
  if (match.unlistedOwner) return soleOwner();
  // Stored nowhere: a device without a member record in a book has no rights there.
  Person viewer;
  viewer.id = device_().deviceId;
  viewer.name = device_().name;
  viewer.role = MemberRole::viewer;
  viewer.color = 0;
  viewer.devices = std::vector<MemberDevice>{};
  return viewer;
}

bool BookMembers::isMe(const std::string& memberId, const std::optional<std::string>& bookId) const {
  if (memberId.empty()) return false;
  const std::string& book = bookId ? *bookId : openBookId_();
  const Person me = meOf(book);
  if (memberId == me.id) return true;
  const auto people = membersOf(book);
  // An id with its own record in the list counts as "me" only if it has the same role and lists
  // this device. If "me" is the owner, a viewer record naming this device is somebody else, so its
  // rights are never mixed with the owner's.
  if (const Person* other = firstWhere(people, [&](const Person& p) { return p.id == memberId; })) {
    return other->role == me.role && other->ownsDevice(device_().deviceId);
  }
  // Reached only for ids without a member record: this device's id, or another device of the same
  // member.
  return memberId == device_().deviceId || me.ownsDevice(memberId);
}

Person BookMembers::soleOwner() const {
  const std::string& self = device_().deviceId;
  const auto people = membersOf(openBookId_());
  // Looked up in the open book, whichever book the caller has in mind; it only supplies a name,
  // color or icon the saved profile lacks.
  const Person* known =
      firstWhere(people, [&](const Person& p) { return p.id == self || p.ownsDevice(self); });
  const SelfProfile profile = core_.selfProfile();
  Person owner;
  if (profile.saved && !profile.name.empty()) {
    owner.name = profile.name;
  } else if (known && !trimmed(known->name).empty()) {
    owner.name = trimmed(known->name);
  } else {
    // The given name as this device holds it; the profile topic makes one when there is none.
    owner.name = trimmed(device_().name);
  }
  // The condition groups as (saved or no known record): a saved profile's color wins without a
  // blank test, unlike the name and icon, since a color has no blank value to test.
  owner.color = profile.saved || !known ? profile.color : known->color;
  if (profile.saved && !profile.icon.empty()) {
    owner.icon = profile.icon;
  } else if (known && !trimmed(known->icon).empty()) {
    owner.icon = known->icon;
  } else {
    owner.icon = profile.icon;
  }
  owner.id = self;
  owner.kind = DeviceKind::human;
  owner.role = MemberRole::owner;
  owner.deviceCode = device_().deviceCode;
  // The card, once bound, lets the members' devices trust this device's key: a
  // document a member files is sealed to the owner only then.
  const std::string& card = core_.thisDeviceCard();
  owner.devices = std::vector<MemberDevice>{MemberDevice{self, card.empty() ? device_().deviceCode : card, 0}};
  owner.alias = owner.name;
  return owner;
}

std::vector<PermissionGroup> BookMembers::groupsOf(const std::string& bookId) const {
  std::vector<PermissionGroup> result;
  // Seed groups are collapsed over all books first and filtered by book afterwards, so the result
  // can hold fewer groups than the stored rows.
  for (const PermissionGroup& group : collapseSeedGroups(core_.rows().groups)) {
    if (group.bookId == bookId) result.push_back(group);
  }
  return result;
}

std::optional<PermissionGroup> BookMembers::groupById(const std::string& groupId) const {
  // Searches the stored rows of every book, uncollapsed, and returns the first match. The caller
  // must check the group's book where that matters.
  const auto it = std::find_if(core_.rows().groups.begin(), core_.rows().groups.end(),
                               [&](const PermissionGroup& group) { return group.id == groupId; });
  if (it == core_.rows().groups.end()) return std::nullopt;
  return *it;
}

// A group stored in a book's configuration belongs to that book, whatever id it
// carried: a group naming another book must not give rights there.
void BookMembers::setGroupsOf(const std::string& bookId, const std::vector<PermissionGroup>& groups) {
  std::vector<PermissionGroup> kept;
  std::copy_if(core_.rows().groups.begin(), core_.rows().groups.end(), std::back_inserter(kept),
               [&](const PermissionGroup& group) { return group.bookId != bookId; });
  // Taken by value, so stamping the book id leaves the caller's list as it was.
  for (PermissionGroup group : groups) {
    group.bookId = bookId;
    kept.push_back(std::move(group));
  }
  core_.rows().groups = std::move(kept);
  core_.markIdsStale();
}

std::string BookMembers::memberLabel(const std::optional<Person>& person) const {
  if (!person) return {};
  // This device's own member is labelled with the profile name, not the alias the others see.
  // `isMe` is asked without a book, so it judges by the open one.
  if (isMe(person->id)) {
    const std::string name = core_.selfProfile().name;
    return name.empty() ? person->name : name;
  }
  return trimmed(aliasForOthers(person->alias, person->name, person->role == MemberRole::owner));
}

std::optional<MemberAliasIssue> BookMembers::aliasIssue(const std::string& alias, const std::string& exceptId) const {
  std::vector<std::optional<std::string>> others;
  for (const Person& member : membersOf(openBookId_())) {
    // The member being edited is left out, or keeping its present alias would count as a clash
    // with itself.
    if (member.id != exceptId) others.push_back(member.alias);
  }
  return memberAliasIssue(alias, others);
}

void BookMembers::stampOwnerAlias() {
  const Person me = meOf(openBookId_());
  if (me.role != MemberRole::owner) return;
  const std::string profileName = core_.selfProfile().name;
  const std::string name = trimmed(trimWhiteSpace(profileName).empty() ? me.name : profileName);
  // Stops when there is no usable name or the alias already matches, which makes repeated calls
  // harmless.
  if (name.empty() || trimmed(me.alias.value_or("")) == name) return;
  std::vector<Person> people = membersOf(openBookId_());
  // An owner built by `soleOwner` may have no record here; then nothing matches and the list goes
  // back unchanged. Only memory is updated, so saving is up to the caller.
  for (Person& member : people) {
    if (member.id == me.id) member.alias = name;
  }
  setMembers(openBookId_(), people);
}

Person BookMembers::withSelfProfile(const Person& person, const std::string& formerName) const {
  const std::string& self = device_().deviceId;
  const bool mine = person.id == self || person.ownsDevice(self);
  const SelfProfile profile = core_.selfProfile();
  // Tells a name the profile once gave from one chosen in the book. With an owner record "Ann" and
  // the profile renamed from "Ann" to "Bea", passing "Ann" as `formerName` lets "Bea" through;
  // without it "Ann" counts as chosen and the record is returned untouched, icon and color
  // included.
  const bool fromProfile = !trimmed(formerName).empty() && trimmed(person.name) == trimmed(formerName);
  const bool chosenHere = person.role == MemberRole::owner && ownerNamed(person) && !fromProfile;
  if (!profile.saved || !mine || chosenHere) return person;
  Person applied = person;
  if (!profile.name.empty()) {
    applied.name = profile.name;
    // An owner's alias follows the name; other members keep the alias they were given.
    if (person.role == MemberRole::owner) applied.alias = profile.name;
  }
  applied.icon = profile.icon;
  applied.color = profile.color;
  return applied;
}

// The stored list replaces the one in memory rather than adding to it. A repeated id keeps its
// first position but takes the later record's content: A1, B, A2 becomes A2, B.
void BookMembers::mergeMembers(const std::string& bookId, const std::vector<Person>& stored) {
  const std::string& self = device_().deviceId;
  std::vector<Person> merged;
  for (const Person& each : stored) {
    Person member = each;
    // The fixed id "p-me" stands for this device's member, so it is changed to the device id. This
    // precedes the duplicate search, so such a record and one already under the device id fold
    // into one.
    if (member.id == "p-me" && self.starts_with("d")) {
      member.id = self;
      member.deviceCode = device_().deviceCode;
    }
    const auto seen =
        std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.id == member.id; });
    if (seen != merged.end()) {
      *seen = std::move(member);
    } else {
      merged.push_back(std::move(member));
    }
  }
  auto mine = std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.id == self; });
  // An exact id match goes first; a record that merely lists this device is used only when there
  // is none.
  if (mine == merged.end()) {
    mine = std::find_if(merged.begin(), merged.end(), [&](const Person& p) { return p.ownsDevice(self); });
  }
  if (mine != merged.end()) *mine = withSelfProfile(*mine);
  setMembers(bookId, merged);
  // Keeps a later `hydrateMembers` from running its rebuild over the list just taken in.
  membersHydrated_ = true;
  core_.markIdsStale();
}

// Records are typed once read, so the rebuild only settles what older records
// left open: no sync stamp, and a grant list where there was none.
void BookMembers::hydrateMembers() {
  if (membersHydrated_) return;
  // Set before the work, so a call that arrives here again from `ensureLedgerDefaults` returns at
  // once.
  membersHydrated_ = true;
  for (auto& [bookId, people] : core_.rows().members) {
    for (Person& member : people) {
      member.at = 0;
      if (!member.grantedAccountIds) member.grantedAccountIds = std::vector<std::string>{};
    }
  }
  core_.ensureLedgerDefaults();
}

// Members of older books without groups get the legacy write or view preset,
// by whether they held account grants. Joined books keep what their owner gave.
void BookMembers::migrateGrantsToGroups() {
  for (auto& [bookId, people] : core_.rows().members) {
    if (core_.isJoinedBook(bookId)) continue;
    for (Person& member : people) {
      // Members who already have a group are passed over, so a second run changes nothing and
      // never overrides a chosen group.
      if (member.role == MemberRole::owner || !member.permGroupIds.empty()) continue;
      // One granted account is enough for the write preset; a member with none gets the view
      // preset.
      member.permGroupIds = {member.accountGrants().empty() ? "pg-book-daily-view" : "pg-book-daily-write"};
    }
  }
}

std::vector<OwnerDevice> BookMembers::ownerDevicesOf(const std::string& bookId) const {
  std::vector<OwnerDevice> result;
  // Dropped devices stay in the rows but are left out of this answer.
  std::copy_if(core_.rows().ownerDevices.begin(), core_.rows().ownerDevices.end(), std::back_inserter(result),
               [&](const OwnerDevice& each) { return each.bookId == bookId && !each.dropped; });
  return result;
}

// Reports what was remembered, without checking that the member still exists in the book.
std::optional<std::string> BookMembers::actorOf(const std::string& bookId) const {
  const auto actor = bookActor_.find(bookId);
  if (actor == bookActor_.end()) return std::nullopt;
  return actor->second;
}

void BookMembers::loadActors() {
  const auto text = readPreferenceText(core_.preferences(), QString::fromLatin1(kActorKey));
  // With nothing stored, the actors already in memory stay as they are.
  if (!text || text->empty()) return;
  try {
    const Json obj = Json::parse(*text);
    if (!obj.is_object()) return;
    // Cleared only after the text has parsed as an object, so damaged text cannot wipe the map.
    // Entries whose value is not a string are skipped one by one.
    bookActor_.clear();
    for (const auto& [bookId, memberId] : obj.items()) {
      if (memberId.is_string()) bookActor_[bookId] = memberId.get<std::string>();
    }
  } catch (const std::exception&) {
    // A damaged actor map is ignored; the members are found by device instead.
  }
}

// Writes the whole map each time, so a forgotten actor disappears from the preferences too. An
// empty map is stored as "{}", which `loadActors` reads back as no actors.
QCoro::Task<> BookMembers::saveActors() {
  Json obj = Json::object();
  for (const auto& [bookId, memberId] : bookActor_) obj[bookId] = memberId;
  writePreference(core_.preferences(), QString::fromLatin1(kActorKey), QString::fromStdString(obj.dump()));
  co_return;
}

}  // namespace voma
