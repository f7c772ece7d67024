// The local profile (name, icon, colour, saved payees and clouds), sealed on this
// device under the app key while the app lock is on and under the device key
// otherwise; and the two appearance settings, theme and language.
#include <QDebug>
#include <QLocale>
#include <QSettings>
#include <algorithm>
#include <filesystem>

#include "domain/pairing/cloud_address.h"
#include "domain/common/json_read.h"
#include "domain/crypto/profile_seal.h"
#include "domain/names/random_name.h"
#include "domain/common/white_space.h"
#include "domain/pairing/member_device.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/preferences.h"

namespace voma {
namespace {

// A member or device carrying this name counts as not having chosen one, so ownerNamed_ and
// selfGivenName_ treat it like an empty name.
constexpr const char* kPlaceholderName = "我";
constexpr std::int64_t kDefaultColor = LocalProfile::kDefaultColor;
// The two legacy keys are only read and removed here: plaintextProfile_ collects their content,
// and dropPlaintextProfile_ deletes them once it has been sealed.
const QString kLegacyProfile = QStringLiteral("profile");
const QString kLegacyPayees = QStringLiteral("reimburse_payees");
const QString kThemeMode = QStringLiteral("theme_mode");
const QString kLocaleOverride = QStringLiteral("locale_override");

std::string trimmed(std::string_view text) { return std::string(trimWhiteSpace(text)); }

const char* themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return "light";
    case ThemeMode::dark: return "dark";
    case ThemeMode::system: break;
  }
  return "system";
}

// The language code of a locale name, lower case, with the retired codes that
// some platforms still report mapped to their current form.
std::string languageOfLocaleName(std::string_view locale) {
  // Cuts at the first separator, so "zh_CN.UTF-8" gives "zh", and "iw-IL" gives "iw", which the
  // table turns into "he". Without a separator the whole text is kept.
  std::string code(locale.substr(0, locale.find_first_of("-_.@")));
  // The character is taken as unsigned because std::tolower is undefined for negative values,
  // which a plain char can hold for bytes outside ASCII.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::map<std::string, std::string> retired{{"in", "id"}, {"iw", "he"}, {"ji", "yi"},
                                                          {"jw", "jv"}, {"mo", "ro"}, {"sh", "sr"}};
  if (const auto it = retired.find(code); it != retired.end()) return it->second;
  return code;
}

std::optional<Json> readJsonPref(QSettings& prefs, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(prefs, key);
  if (!text || text->empty()) return std::nullopt;
  // Parsing runs with exceptions off, so damaged text comes back as discarded and is treated like
  // a missing preference.
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// A missing field and one of another type both read as empty text, so callers need no type check
// of their own.
std::string textField(const Json& obj, const char* name) {
  const auto it = obj.find(name);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// ---- reading ---------------------------------------------------------------------

std::string AppState::profileName() const {
  if (const std::string name = trimmed(profileName_); !name.empty()) return name;
  return members_->meOf(currentBookId).name;
}

std::string AppState::profileIcon() const {
  // The flag matters here because clearProfileMemory_ leaves the icon at "user" rather than empty.
  // Without the check that default would hide the member's own icon.
  if (hasProfile_ && !profileIcon_.empty()) return profileIcon_;
  return members_->meOf(currentBookId).icon;
}

std::int64_t AppState::profileColor() const {
  // A colour has no empty value, so only the flag can tell a chosen one from the default.
  if (hasProfile_) return profileColor_;
  return members_->meOf(currentBookId).color;
}

LocalProfile AppState::currentProfile_() const {
  LocalProfile profile;
  profile.name = profileName_;
  profile.icon = profileIcon_;
  profile.color = profileColor_;
  profile.payees = reimbursePayees;
  profile.clouds = savedClouds;
  return profile;
}

bool AppState::isSelfMember_(const Person& person) const {
  return person.id == device.deviceId || person.ownsDevice(device.deviceId);
}

bool AppState::ownerNamed_(const Person& person) const {
  const std::string name = trimmed(person.name);
  return person.role == MemberRole::owner && !name.empty() && name != kPlaceholderName;
}

// ---- applying and storing --------------------------------------------------------

void AppState::applyProfile_(std::optional<std::string> name, std::optional<std::string> icon,
                             std::optional<std::int64_t> color) {
  // A blank name is ignored and does not clear the present one. The same holds for an empty icon
  // below.
  if (name) {
    if (std::string given = trimmed(*name); !given.empty()) profileName_ = std::move(given);
  }
  if (icon && !icon->empty()) profileIcon_ = *icon;
  if (color) profileColor_ = *color;
  hasProfile_ = true;
  // Without a name nothing is copied to the members or the device, so an icon or colour set on its
  // own stays in the profile fields until a name exists.
  if (profileName_.empty()) return;
  members_->hydrateMembers();
  // An owner who chose a name in the book keeps it.
  for (auto& [bookId, members] : membersByBook_) {
    for (Person& member : members) {
      // Skipping a named owner leaves that member's icon and colour untouched as well, not just
      // the name.
      if (!isSelfMember_(member) || ownerNamed_(member)) continue;
      member.name = profileName_;
      member.icon = profileIcon_;
      member.color = profileColor_;
      if (member.role == MemberRole::owner) member.alias = profileName_;
    }
  }
  device.name = profileName_;
}

QCoro::Task<> AppState::persistLocalProfile_(bool sealed) {
  if (!store_) co_return;
  // With nothing to keep, no seal is written, and whatever is stored already stays as it is.
  if (!hasProfile_ && reimbursePayees.empty() && savedClouds.empty()) co_return;
  // The flag picks the key: the app key when sealed, otherwise the device key. If the app key is
  // asked for but not in memory, the method ends without writing and does not fall back to the
  // device key.
  std::optional<Bytes> key = sealed ? appKey_ : std::optional<Bytes>(store_->deviceKey());
  if (!key) co_return;
  store_->writeProfileSeal(sealLocalProfile(*key, currentProfile_(), sealed));
  // This wipes the local copy of the key; appKey_ itself stays usable.
  wipeBytes(*key);
}

QCoro::Task<> AppState::updateProfile(std::optional<std::string> name, std::optional<std::string> icon,
                                      std::optional<std::int64_t> color) {
  applyProfile_(name, icon, color);
  notifyListeners();
  // The lock state is read now and handed to the task, so the write follows the state at the time
  // of the edit even if it runs later.
  const bool sealed = appLockOn;
  trackWrite(startTask_([this, sealed](LifeWatch) { return persistLocalProfile_(sealed); }));
  // A change of icon or colour alone ends here. Only a new name goes on to the books, and only
  // when this member owns the current one.
  if (!name || trimmed(*name).empty()) co_return;
  if (members_->meOf(currentBookId).role != MemberRole::owner) co_return;
  startTask_([this](LifeWatch) { return stampOwnerName_(); });
  // For a joined book the configuration is neither stored nor queued from here; the other books
  // have already been handed to stampOwnerName_.
  if (joinedBooks_.contains(currentBookId)) co_return;
  persistBook(currentBookId);
  sync_->enqueue(currentBookId, {"acl"});
  if (!currentBookId.empty()) sync_->pushCloudSoon(currentBookId);
}

// Carries the new name into the stored configurations of cloud books that are
// not in memory; those in memory were rewritten when the profile was applied.
QCoro::Task<> AppState::stampOwnerName_() {
  const LifeWatch alive = lifetime_.watch();
  if (!store_ || profileName_.empty()) co_return;
  std::vector<std::string> ids;
  for (const Book& each : books) {
    // The current book is left to updateProfile, and loaded books were rewritten by applyProfile_.
    // Only cloud books outside memory remain.
    if (each.id != currentBookId && each.mode != BookMode::local && !loaded_.contains(each.id)) ids.push_back(each.id);
  }
  // An exception ends the walk. Books already written keep the new name, and the remaining ones
  // are left as they were.
  try {
    for (const std::string& bookId : ids) {
      // Reading needs no new key: a book without one has nothing to rewrite.
      std::optional<Bytes> key;
      if (const auto known = bmk_.find(bookId); known != bmk_.end()) {
        key = known->second;
      } else {
        key = co_await loadStoredBmk_(bookId);
        alive.check();
      }
      if (!key) continue;
      const std::optional<Json> stored = store_->readConfigPayload(*key, bookId);
      if (!stored) continue;
      BookConfigPayload config = BookConfigPayload::fromJson(*stored);
      bool renamed = false;
      for (Person& member : config.members) {
        // A book not opened since the identity was bound still names this device "p-me".
        Person matched = member;
        // The device id is put in only for the comparison. The stored id is restored two lines
        // down, so a member saved as "p-me" is still "p-me" after the rewrite.
        if (member.id == "p-me" && looksLikeDeviceId(device.deviceId)) matched.id = device.deviceId;
        Person applied = members_->withSelfProfile(matched);
        applied.id = member.id;
        // Only a different name or alias makes the book worth writing; a changed icon or colour is
        // saved along with it but does not cause a write alone.
        if (applied.name != member.name || applied.alias != member.alias) renamed = true;
        member = std::move(applied);
      }
      if (!renamed) continue;
      const std::int64_t rev = ++revConfig_[bookId];
      // The proposed revision is one above the last known, but the number the store returns is the
      // one kept.
      revConfig_[bookId] = store_->writeConfigPayload(*key, bookId, config.toJson(), rev);
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma profile: the owner name was not carried into every book:" << e.what();
  }
}

// Takes the profile name, then the device name unless it is the placeholder, and finally a random
// one. The random name is applied and stored at once, so the next call finds it in profileName_
// and returns the same.
std::string AppState::selfGivenName_() {
  if (std::string name = trimmed(profileName_); !name.empty()) return name;
  if (std::string name = trimmed(device.name); !name.empty() && name != kPlaceholderName) return name;
  const std::string given = randomGivenName(uiLanguage());
  applyProfile_(given);
  const bool sealed = appLockOn;
  trackWrite(startTask_([this, sealed](LifeWatch) { return persistLocalProfile_(sealed); }));
  return given;
}

// ---- start-up ----------------------------------------------------------------------

QCoro::Task<> AppState::loadLocalProfile_() {
  const LifeWatch alive = lifetime_.watch();
  if (!store_) co_return;
  const std::optional<std::string> seal = store_->readProfileSeal();
  const bool hasSeal = seal && !seal->empty();
  // While locked, a plaintext profile is sealed under the device key, and openSealedProfile_ later
  // moves it to the app key. The seal is written before the plaintext is removed, so a stop in
  // between loses nothing. Memory is then cleared, so that no name, payee or cloud shows behind
  // the lock.
  if (isLocked()) {
    if (!hasSeal) {
      if (const std::optional<LocalProfile> legacy = plaintextProfile_()) {
        store_->writeProfileSeal(sealLocalProfile(store_->deviceKey(), *legacy, false));
        co_await dropPlaintextProfile_();
        alive.check();
      }
    }
    clearProfileMemory_();
    co_return;
  }
  if (hasSeal) {
    std::optional<LocalProfile> opened;
    if (appLockOn && appKey_) opened = openLocalProfile(*seal, *appKey_);
    // The device key is tried even with the lock on, because a start under the lock may have
    // sealed the profile with it. The rewrite below then puts it under the app key.
    if (!opened) opened = openLocalProfile(*seal, store_->deviceKey());
    if (opened) {
      installProfile_(*opened);
      co_await dropPlaintextProfile_();
      alive.check();
      if (appLockOn) co_await persistLocalProfile_(true);
      co_return;
    }
  }
  if (const std::optional<LocalProfile> legacy = plaintextProfile_()) {
    installProfile_(*legacy);
    co_await persistLocalProfile_(appLockOn);
    alive.check();
    co_await dropPlaintextProfile_();
    alive.check();
  }
}

// Gathers the old profile and the old payee list into one value without changing either. One of
// them is enough for a result.
std::optional<LocalProfile> AppState::plaintextProfile_() {
  std::optional<LocalProfile> result;
  if (const std::optional<Json> stored = readJsonPref(*prefs_, kLegacyProfile); stored && stored->is_object()) {
    LocalProfile profile;
    profile.name = trimmed(textField(*stored, "name"));
    if (const auto icon = stored->find("icon"); icon != stored->end() && icon->is_string()) {
      profile.icon = icon->get<std::string>();
    }
    // A colour that is missing or not an integer leaves the default of LocalProfile in place.
    if (const auto color = stored->find("color"); color != stored->end() && color->is_number_integer()) {
      profile.color = color->get<std::int64_t>();
    }
    result = profile;
  }
  std::vector<ReimbursePayee> payees;
  if (const std::optional<Json> stored = readJsonPref(*prefs_, kLegacyPayees); stored && stored->is_array()) {
    for (const Json& item : *stored) {
      if (!item.is_object()) continue;
      ReimbursePayee payee;
      payee.id = textField(item, "id");
      payee.institution = textField(item, "institution");
      payee.name = textField(item, "name");
      payee.account = textField(item, "account");
      payee.note = textField(item, "note");
      // The image bytes are taken into the payee itself, because dropPlaintextProfile_ later
      // deletes the file. An unreadable image leaves the payee without one but still keeps the
      // payee.
      if (const std::optional<Bytes> image = readPayeeImageFile(textField(item, "imagePath"))) {
        payee.image = std::string(image->begin(), image->end());
      }
      payees.push_back(std::move(payee));
    }
  }
  // A stored profile object counts even if all its fields are empty; nothing is returned only when
  // there is neither a profile nor a payee.
  if (!result && payees.empty()) return std::nullopt;
  if (!result) result = LocalProfile{};
  result->payees = std::move(payees);
  return result;
}

QCoro::Task<> AppState::ensureGivenName_() {
  // Under the lock the name is empty because it was cleared, not because none was chosen, so no
  // random name may be given then.
  if (!trimmed(profileName_).empty() || isLocked()) co_return;
  if (!hasProfile_ && store_) {
    // A stored profile that did not open is not overwritten.
    const std::optional<std::string> seal = store_->readProfileSeal();
    if (seal && !seal->empty()) co_return;
  }
  applyProfile_(randomGivenName(uiLanguage()));
  co_await persistLocalProfile_(appLockOn);
}

// ---- under the app lock -----------------------------------------------------------

QCoro::Task<> AppState::openSealedProfile_() {
  if (!store_) co_return;
  const std::optional<std::string> seal = store_->readProfileSeal();
  if (!seal || seal->empty()) co_return;
  std::optional<LocalProfile> opened;
  if (appKey_) opened = openLocalProfile(*seal, *appKey_);
  if (!opened) opened = openLocalProfile(*seal, store_->deviceKey());
  // If neither key opens the seal, memory and the stored seal both stay unchanged.
  if (!opened) co_return;
  installProfile_(*opened);
  if (appLockOn && appKey_) co_await persistLocalProfile_(true);
}

// Replaces payees and clouds in memory, while the name and icon go through applyProfile_, where an
// empty value keeps the present one. It does not store anything; callers do that where needed.
void AppState::installProfile_(const LocalProfile& profile) {
  reimbursePayees = profile.payees;
  savedClouds.clear();
  for (const SavedCloud& cloud : profile.clouds) {
    // An entry without an id or with an unacceptable address is dropped, and the next
    // persistLocalProfile_ writes the list without it. The check uses the normalized address, but
    // the entry is kept as it was stored.
    if (!cloud.id.empty() && cloudAddressOk(normalizeCloudUrl(cloud.url))) savedClouds.push_back(cloud);
  }
  markIdsStale();
  applyProfile_(profile.name, profile.icon, profile.color);
}

void AppState::clearProfileMemory_() {
  hasProfile_ = false;
  profileName_.clear();
  profileIcon_ = "user";
  profileColor_ = kDefaultColor;
  reimbursePayees.clear();
  savedClouds.clear();
  markIdsStale();
  members_->hydrateMembers();
  bool rewritten = false;
  for (auto& [bookId, members] : membersByBook_) {
    for (Person& member : members) {
      // Unlike applyProfile_, this makes no exception for an owner with a chosen name: that name
      // is cleared from memory too.
      if (!isSelfMember_(member)) continue;
      member.name.clear();
      member.icon = "user";
      member.color = kDefaultColor;
      rewritten = true;
    }
  }
  // The device name is cleared only if at least one member was recognized as this device.
  if (rewritten) device.name.clear();
}

QCoro::Task<> AppState::dropPlaintextProfile_() {
  // The payee list is the only record of the image paths read here, so the files have to be
  // deleted before the preference is removed.
  if (const std::optional<Json> stored = readJsonPref(*prefs_, kLegacyPayees); stored && stored->is_array()) {
    for (const Json& item : *stored) {
      if (!item.is_object()) break;
      const std::string path = textField(item, "imagePath");
      if (!path.empty()) deletePayeeImageFile(path);
    }
  }
  removePreference(*prefs_, kLegacyProfile);
  removePreference(*prefs_, kLegacyPayees);
  if (store_) {
    std::error_code ignored;
    // With the error code overload a missing folder or a failed removal does not throw, and the
    // clean-up simply ends.
    std::filesystem::remove_all(store_->paths().documentsDir / "reimburse_payees", ignored);
  }
  // Nothing is awaited here; the co_return is what makes the function a coroutine, so that it can
  // return a task. The two setters below do the same.
  co_return;
}

// ---- theme and language -----------------------------------------------------------

QCoro::Task<> AppState::setThemeMode(ThemeMode mode) {
  themeMode = mode;
  writePreference(*prefs_, kThemeMode, QString::fromLatin1(themeModeName(mode)));
  pingAppearance();
  notifyListeners();
  co_return;
}

QCoro::Task<> AppState::setLocaleOverride(std::optional<std::string> locale) {
  // No locale, or one that reduces to nothing such as "_CN", removes the override and returns the
  // choice to the system.
  const std::string code = locale ? languageOfLocaleName(*locale) : std::string();
  if (code.empty()) {
    localeOverride.reset();
    removePreference(*prefs_, kLocaleOverride);
  } else {
    localeOverride = code;
    writePreference(*prefs_, kLocaleOverride, QString::fromStdString(code));
  }
  pingAppearance();
  notifyListeners();
  co_return;
}

std::string AppState::uiLanguage() const {
  // The two branches differ in form: an override gives a bare code such as "zh", the system a full
  // name such as "zh_CN". Callers have to accept both.
  if (localeOverride && !localeOverride->empty()) return languageOfLocaleName(*localeOverride);
  return QLocale::system().name().toStdString();
}

}  // namespace voma
