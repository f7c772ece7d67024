#pragma once
// This user's local profile (name, icon, colour, and the saved payees and clouds
// sealed with it) and the two appearance settings, theme and language. The
// profile is sealed on this device under the app key while the app lock is on
// and under the device key otherwise.
#include <QObject>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/local_profile.h"
#include "domain/records/person.h"
#include "state/state_core.h"

namespace voma {

class BookMembers;

enum class ThemeMode { light, dark, system };

class AppProfile : public QObject {
  Q_OBJECT

 public:
  AppProfile(StateCore& core, KeyHost& host, BookMembers& members);
  ~AppProfile() override;

  // --- reading --------------------------------------------------------------
  // The trimmed profile name, else the name of this device's member in the open book.
  std::string name() const;
  std::string icon() const;
  std::int64_t color() const;
  bool saved() const { return saved_; }
  SelfProfile self() const { return {.saved = saved_, .name = name_, .icon = icon_, .color = color_}; }

  // --- changing -------------------------------------------------------------
  // A name blank after trimming leaves the stored name; the icon and colour change together or alone.
  QCoro::Task<> update(std::optional<std::string> name, std::optional<std::string> icon = std::nullopt,
                       std::optional<std::int64_t> color = std::nullopt);
  // Seals the profile as it is now: under the app key when `sealed`, else the device key.
  QCoro::Task<> persist(bool sealed);
  // The profile name, else the device's, else a new random one that is stored.
  std::string selfGivenName();

  // --- theme and language ---------------------------------------------------
  ThemeMode themeMode = ThemeMode::system;
  std::optional<std::string> localeOverride;  // a language code; none follows the system
  QCoro::Task<> setThemeMode(ThemeMode mode);
  // A locale name ("ru", "zh_CN", "en-US"); only its language code is kept. None follows the system.
  QCoro::Task<> setLocaleOverride(std::optional<std::string> locale);
  // The language code the interface uses.
  std::string uiLanguage() const;

  // --- start-up and the app lock -------------------------------------------
  void loadAppearance();
  QCoro::Task<> loadStored();
  QCoro::Task<> ensureGivenName();
  // The seal opened with the app key just installed.
  QCoro::Task<> openSealed();
  // Locked: nothing of the profile stays in memory, this device's members go blank.
  void clearMemory();
  // The profile as kept before it was sealed, and its picture files.
  QCoro::Task<> dropPlaintext();

 private:
  friend struct AppStateTestAccess;  // tests look at the private fields
  // Answers the books in which this device's member took the profile.
  std::vector<std::string> apply_(std::optional<std::string> name, std::optional<std::string> icon = std::nullopt,
                                  std::optional<std::int64_t> color = std::nullopt);
  LocalProfile current_() const;
  bool isSelfMember_(const Person& person) const;
  QCoro::Task<> stampOwnerName_(std::string formerName);
  std::optional<LocalProfile> plaintext_();
  void install_(const LocalProfile& profile);

  StateCore& core_;
  KeyHost& host_;
  BookMembers& members_;
  bool saved_ = false;
  std::string name_;
  std::string icon_ = "user";
  std::int64_t color_ = LocalProfile::kDefaultColor;
  Lifetime lifetime_;
};

}  // namespace voma
