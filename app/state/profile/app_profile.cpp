// Reading, applying and storing the profile. This device's members in every
// loaded book show the profile's name and look, unless an owner chose a name in
// the book.
#include "state/profile/app_profile.h"

#include <QDebug>

#include "domain/common/white_space.h"
#include "domain/crypto/profile_seal.h"
#include "domain/names/random_name.h"
#include "domain/pairing/member_device.h"
#include "domain/vault/book_payloads.h"
#include "domain/vault/book_store.h"
#include "state/kept_book_key.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

constexpr const char* kPlaceholderName = "我";

std::string trimmedText(std::string_view text) { return std::string(trimWhiteSpace(text)); }

}  // namespace

AppProfile::AppProfile(StateCore& core, KeyHost& host, BookMembers& members)
    : core_(core), host_(host), members_(members) {}

AppProfile::~AppProfile() { lifetime_.end(); }

// ---- reading ---------------------------------------------------------------------

std::string AppProfile::name() const {
  if (const std::string name = trimmedText(name_); !name.empty()) return name;
  return members_.meOf(core_.rows().currentBookId).name;
}

std::string AppProfile::icon() const {
  if (saved_ && !icon_.empty()) return icon_;
  return members_.meOf(core_.rows().currentBookId).icon;
}

std::int64_t AppProfile::color() const {
  if (saved_) return color_;
  return members_.meOf(core_.rows().currentBookId).color;
}

LocalProfile AppProfile::current_() const {
  LocalProfile profile;
  profile.name = name_;
  profile.icon = icon_;
  profile.color = color_;
  profile.payees = host_.payees();
  profile.clouds = host_.clouds();
  return profile;
}

bool AppProfile::isSelfMember_(const Person& person) const {
  const std::string& deviceId = core_.thisDevice().deviceId;
  return person.id == deviceId || person.ownsDevice(deviceId);
}

// ---- applying and storing --------------------------------------------------------

std::vector<std::string> AppProfile::apply_(std::optional<std::string> name, std::optional<std::string> icon,
                                            std::optional<std::int64_t> color) {
  const std::string former = name_;
  if (name) {
    if (std::string given = trimmedText(*name); !given.empty()) name_ = std::move(given);
  }
  if (icon && !icon->empty()) icon_ = *icon;
  if (color) color_ = *color;
  saved_ = true;
  if (name_.empty()) return {};
  members_.hydrateMembers();
  // An owner who chose a name in the book keeps it; the name the profile gave
  // the record (a random one at first) was never chosen there.
  std::vector<std::string> retouched;
  for (auto& [bookId, members] : core_.rows().members) {
    bool changed = false;
    for (Person& member : members) {
      Person applied = members_.withSelfProfile(member, former);
      if (applied == member) continue;
      member = std::move(applied);
      changed = true;
    }
    if (changed) retouched.push_back(bookId);
  }
  host_.renameDevice(name_);
  return retouched;
}

QCoro::Task<> AppProfile::persist(bool sealed) {
  BookStore* store = host_.vault();
  if (!store) co_return;
  if (!saved_ && host_.payees().empty() && host_.clouds().empty()) co_return;
  std::optional<Bytes> key = sealed ? host_.appKey() : std::optional<Bytes>(store->deviceKey());
  if (!key) co_return;
  store->writeProfileSeal(sealLocalProfile(*key, current_(), sealed));
  wipeBytes(*key);
}

QCoro::Task<> AppProfile::update(std::optional<std::string> name, std::optional<std::string> icon,
                                 std::optional<std::int64_t> color) {
  const std::string former = name_;
  const std::vector<std::string> retouched = apply_(name, icon, color);
  core_.notifyListeners();
  const bool sealed = host_.appLockOn();
  core_.trackWrite(host_.startTask([this, sealed](LifeWatch) { return persist(sealed); }));
  if (!name || trimmedText(*name).empty()) co_return;
  if (members_.meOf(core_.rows().currentBookId).role == MemberRole::owner) {
    host_.startTask([this, former](LifeWatch) { return stampOwnerName_(former); });
  }
  // The other devices read the owner from the book's catalog and access lists:
  // every book held here whose owner record took the name sends them again.
  for (const std::string& bookId : retouched) {
    if (bookId.empty() || core_.isJoinedBook(bookId) || members_.meOf(bookId).role != MemberRole::owner) continue;
    core_.persistBook(bookId, {});
    core_.sync().enqueue(bookId, {"acl"});
    core_.sync().pushCloudSoon(bookId);
  }
}

// Carries the new name into the stored configurations of cloud books that are
// not in memory; those in memory were rewritten when the profile was applied.
QCoro::Task<> AppProfile::stampOwnerName_(std::string formerName) {
  const LifeWatch alive = lifetime_.watch();
  BookStore* store = host_.vault();
  if (!store || name_.empty()) co_return;
  std::vector<std::string> ids;
  for (const Book& each : host_.heldBooks()) {
    if (each.id != core_.rows().currentBookId && each.mode != BookMode::local && !core_.bookContentsReady(each.id)) {
      ids.push_back(each.id);
    }
  }
  try {
    for (const std::string& bookId : ids) {
      // Reading needs no new key: a book without one has nothing to rewrite.
      const std::optional<Bytes> key = co_await keptBookKey(host_, bookId);
      alive.check();
      if (!key) continue;
      const std::optional<Json> stored = store->readConfigPayload(*key, bookId);
      if (!stored) continue;
      BookConfigPayload config = BookConfigPayload::fromJson(*stored);
      bool renamed = false;
      for (Person& member : config.members) {
        // A book not opened since the identity was bound still names this device "p-me".
        Person matched = member;
        const std::string& deviceId = core_.thisDevice().deviceId;
        if (member.id == "p-me" && looksLikeDeviceId(deviceId)) matched.id = deviceId;
        Person applied = members_.withSelfProfile(matched, formerName);
        applied.id = member.id;
        if (applied.name != member.name || applied.alias != member.alias) renamed = true;
        member = std::move(applied);
      }
      if (!renamed) continue;
      host_.writeStoredConfig(bookId, *key, config.toJson());
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma profile: the owner name was not carried into every book:" << e.what();
  }
}

std::string AppProfile::selfGivenName() {
  if (std::string name = trimmedText(name_); !name.empty()) return name;
  if (std::string name = trimmedText(core_.thisDevice().name); !name.empty() && name != kPlaceholderName) return name;
  const std::string given = randomGivenName(uiLanguage());
  apply_(given);
  const bool sealed = host_.appLockOn();
  core_.trackWrite(host_.startTask([this, sealed](LifeWatch) { return persist(sealed); }));
  return given;
}

}  // namespace voma
