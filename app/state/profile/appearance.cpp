// The two appearance settings: the theme mode and the language override, each
// kept in the preferences and followed at once by the whole interface.
#include <QLocale>
#include <QSettings>
#include <algorithm>
#include <map>

#include "state/preferences.h"
#include "state/profile/app_profile.h"

namespace voma {
namespace {

const QString kThemeMode = QStringLiteral("theme_mode");
const QString kLocaleOverride = QStringLiteral("locale_override");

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
  std::string code(locale.substr(0, locale.find_first_of("-_.@")));
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::map<std::string, std::string> retired{{"in", "id"}, {"iw", "he"}, {"ji", "yi"},
                                                          {"jw", "jv"}, {"mo", "ro"}, {"sh", "sr"}};
  if (const auto it = retired.find(code); it != retired.end()) return it->second;
  return code;
}

}  // namespace

void AppProfile::loadAppearance() {
  QSettings& prefs = core_.preferences();
  if (const auto locale = readPreferenceText(prefs, kLocaleOverride); locale && !locale->empty()) {
    localeOverride = *locale;
  }
  const auto theme = readPreferenceText(prefs, kThemeMode);
  themeMode = theme == "light" ? ThemeMode::light : theme == "dark" ? ThemeMode::dark : ThemeMode::system;
}

QCoro::Task<> AppProfile::setThemeMode(ThemeMode mode) {
  themeMode = mode;
  writePreference(core_.preferences(), kThemeMode, QString::fromLatin1(themeModeName(mode)));
  host_.pingAppearance();
  core_.notifyListeners();
  co_return;
}

QCoro::Task<> AppProfile::setLocaleOverride(std::optional<std::string> locale) {
  const std::string code = locale ? languageOfLocaleName(*locale) : std::string();
  if (code.empty()) {
    localeOverride.reset();
    removePreference(core_.preferences(), kLocaleOverride);
  } else {
    localeOverride = code;
    writePreference(core_.preferences(), kLocaleOverride, QString::fromStdString(code));
  }
  host_.pingAppearance();
  core_.notifyListeners();
  co_return;
}

std::string AppProfile::uiLanguage() const {
  if (localeOverride && !localeOverride->empty()) return languageOfLocaleName(*localeOverride);
  return QLocale::system().name().toStdString();
}

}  // namespace voma
