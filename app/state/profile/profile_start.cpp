// The profile at start-up and under the app lock: opening its seal, moving the
// plain profile of older versions into it, and forgetting it while locked.
#include <QSettings>
#include <filesystem>

#include "domain/common/json_read.h"
#include "domain/common/white_space.h"
#include "domain/crypto/profile_seal.h"
#include "domain/names/random_name.h"
#include "domain/pairing/cloud_address.h"
#include "domain/vault/book_store.h"
#include "state/members/book_members.h"
#include "state/preferences.h"
#include "state/profile/app_profile.h"

namespace voma {
namespace {

const QString kLegacyProfile = QStringLiteral("profile");
const QString kLegacyPayees = QStringLiteral("reimburse_payees");

// Unlike readLockPreference this accepts any JSON value, so the callers check for an object or an
// array themselves.
std::optional<Json> readProfileJsonPref(QSettings& prefs, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(prefs, key);
  if (!text || text->empty()) return std::nullopt;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::string profileTextField(const Json& obj, const char* name) {
  const auto it = obj.find(name);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Tries the seal first and falls back on the plaintext preferences. With the lock on and no app
// key, nothing is opened: leftover plaintext is sealed under the device key and memory is cleared.
// The plaintext is dropped only after it has been stored sealed or an existing seal has opened.
QCoro::Task<> AppProfile::loadStored() {
  const LifeWatch alive = lifetime_.watch();
  BookStore* store = host_.vault();
  if (!store) co_return;
  const std::optional<std::string> seal = store->readProfileSeal();
  const bool hasSeal = seal && !seal->empty();
  const bool lockOn = host_.appLockOn();
  if (lockOn && !host_.appKey()) {
    if (!hasSeal) {
      if (const std::optional<LocalProfile> legacy = plaintext_()) {
        // The seal is written before the plaintext goes, so an exception here leaves the
        // preferences in place. There is no app key at this point, hence the device key.
        store->writeProfileSeal(sealLocalProfile(store->deviceKey(), *legacy, false));
        co_await dropPlaintext();
        alive.check();
      }
    }
    clearMemory();
    co_return;
  }
  if (hasSeal) {
    std::optional<LocalProfile> opened;
    if (lockOn && host_.appKey()) opened = openLocalProfile(*seal, *host_.appKey());
    // A profile sealed under the device key while the app was locked does not open with the app
    // key, so both are tried; persist(true) then stores it again for the lock.
    if (!opened) opened = openLocalProfile(*seal, store->deviceKey());
    if (opened) {
      install_(*opened);
      co_await dropPlaintext();
      alive.check();
      if (lockOn) co_await persist(true);
      co_return;
    }
  }
  // Reached without a seal, or when no key opened it. With no plaintext either, the profile in
  // memory stays as it was.
  if (const std::optional<LocalProfile> legacy = plaintext_()) {
    install_(*legacy);
    co_await persist(lockOn);
    alive.check();
    co_await dropPlaintext();
    alive.check();
  }
}

// Gives none only when neither preference yields anything: payees without a stored profile come
// with a default LocalProfile, and a profile without payees has an empty list.
std::optional<LocalProfile> AppProfile::plaintext_() {
  QSettings& prefs = core_.preferences();
  std::optional<LocalProfile> result;
  if (const std::optional<Json> stored = readProfileJsonPref(prefs, kLegacyProfile); stored && stored->is_object()) {
    LocalProfile profile;
    profile.name = std::string(trimWhiteSpace(profileTextField(*stored, "name")));
    if (const auto icon = stored->find("icon"); icon != stored->end() && icon->is_string()) {
      profile.icon = icon->get<std::string>();
    }
    if (const auto color = stored->find("color"); color != stored->end() && color->is_number_integer()) {
      profile.color = color->get<std::int64_t>();
    }
    result = profile;
  }
  std::vector<ReimbursePayee> payees;
  if (const std::optional<Json> stored = readProfileJsonPref(prefs, kLegacyPayees); stored && stored->is_array()) {
    for (const Json& item : *stored) {
      if (!item.is_object()) continue;
      ReimbursePayee payee;
      payee.id = profileTextField(item, "id");
      payee.institution = profileTextField(item, "institution");
      payee.name = profileTextField(item, "name");
      payee.account = profileTextField(item, "account");
      payee.note = profileTextField(item, "note");
      // The image bytes move from their own file into the profile, because dropPlaintext later
      // deletes that file; a failed read leaves the payee's other fields in place.
      if (const std::optional<Bytes> image = readPayeeImageFile(profileTextField(item, "imagePath"))) {
        payee.image = std::string(image->begin(), image->end());
      }
      payees.push_back(std::move(payee));
    }
  }
  if (!result && payees.empty()) return std::nullopt;
  if (!result) result = LocalProfile{};
  result->payees = std::move(payees);
  return result;
}

// Picks a random name when the present one is empty or only white space. While the lock is on
// without its key nothing is picked, since the sealed profile may hold a name.
QCoro::Task<> AppProfile::ensureGivenName() {
  if (!std::string(trimWhiteSpace(name_)).empty() || (host_.appLockOn() && !host_.appKey())) co_return;
  BookStore* store = host_.vault();
  if (!saved_ && store) {
    // A stored profile that did not open is not overwritten.
    const std::optional<std::string> seal = store->readProfileSeal();
    if (seal && !seal->empty()) co_return;
  }
  apply_(randomGivenName(uiLanguage()));
  co_await persist(host_.appLockOn());
}

// Unlike loadStored it does not touch the plaintext preferences, and when nothing opens the
// profile in memory is unchanged. The device key is the second try, for a profile sealed while no
// app key was at hand.
QCoro::Task<> AppProfile::openSealed() {
  BookStore* store = host_.vault();
  if (!store) co_return;
  const std::optional<std::string> seal = store->readProfileSeal();
  if (!seal || seal->empty()) co_return;
  const std::optional<Bytes>& appKey = host_.appKey();
  std::optional<LocalProfile> opened;
  if (appKey) opened = openLocalProfile(*seal, *appKey);
  if (!opened) opened = openLocalProfile(*seal, store->deviceKey());
  if (!opened) co_return;
  install_(*opened);
  if (host_.appLockOn() && host_.appKey()) co_await persist(true);
}

void AppProfile::install_(const LocalProfile& profile) {
  host_.payees() = profile.payees;
  std::vector<SavedCloud>& clouds = host_.clouds();
  clouds.clear();
  for (const SavedCloud& cloud : profile.clouds) {
    // The address is checked in its normalized form, but the cloud is kept as stored. One with an
    // empty id or an unacceptable address is left out of memory.
    if (!cloud.id.empty() && cloudAddressOk(normalizeCloudUrl(cloud.url))) clouds.push_back(cloud);
  }
  core_.markIdsStale();
  apply_(profile.name, profile.icon, profile.color);
}

// Resets the profile and also its copies in the member rows, which would otherwise still hold the
// name while locked. With saved_ false, ensureGivenName looks for a seal before it picks a name.
void AppProfile::clearMemory() {
  saved_ = false;
  name_.clear();
  icon_ = "user";
  color_ = LocalProfile::kDefaultColor;
  host_.payees().clear();
  host_.clouds().clear();
  core_.markIdsStale();
  members_.hydrateMembers();
  bool rewritten = false;
  for (auto& [bookId, members] : core_.rows().members) {
    for (Person& member : members) {
      if (!isSelfMember_(member)) continue;
      member.name.clear();
      member.icon = "user";
      member.color = LocalProfile::kDefaultColor;
      rewritten = true;
    }
  }
  if (rewritten) host_.renameDevice("");
}

QCoro::Task<> AppProfile::dropPlaintext() {
  QSettings& prefs = core_.preferences();
  // The image paths are read from this preference, so the files go before it is removed.
  if (const std::optional<Json> stored = readProfileJsonPref(prefs, kLegacyPayees); stored && stored->is_array()) {
    for (const Json& item : *stored) {
      if (!item.is_object()) break;
      const std::string path = profileTextField(item, "imagePath");
      if (!path.empty()) deletePayeeImageFile(path);
    }
  }
  removePreference(prefs, kLegacyProfile);
  removePreference(prefs, kLegacyPayees);
  if (BookStore* store = host_.vault()) {
    // With an error code given, a directory that cannot be removed does not throw, and the call
    // still completes.
    std::error_code ignored;
    std::filesystem::remove_all(store->paths().documentsDir / "reimburse_payees", ignored);
  }
  co_return;
}

}  // namespace voma
