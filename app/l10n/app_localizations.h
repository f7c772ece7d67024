#pragma once
// The texts of one language, and how the language is chosen. The interface speaks
// English, Russian and simplified Chinese; only the language code of a locale
// matters, so every Chinese locale gets the Chinese set.
#include <QString>
#include <QStringList>
#include <string_view>

namespace voma {

struct AppLocalizations {
  QString localeName;  // "en", "ru" or "zh"
  QString category;
  QString account;
  QString feeCategoryParent;
  QString feeCategoryChild;

  QString uploadBookProgress(int percent) const;
  QString uploadCloudCheckProgress(int percent) const;
  QString switchLocalProgress(int percent) const;

  // The variant of a text for this set: Chinese, Russian, else English.
  const QString& pick(const QString& en, const QString& ru, const QString& zh) const;

  // A text many screens share, by its name ("cancel", "save", "saveRecord" …);
  // an unknown name gives an empty text.
  QString shared(std::string_view name) const;

  // Progress texts with "%1" where the percentage goes.
  QString uploadBookProgressText;
  QString uploadCloudCheckProgressText;
  QString switchLocalProgressText;
};

// The languages the interface speaks, in order of preference when nothing matches.
inline const QStringList kSupportedLanguages{QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("zh")};

// The language code of a locale name: "zh-TW", "zh_Hant_TW" and "ZH" all give "zh".
QString languageCodeOf(const QString& localeName);

bool isSupportedLocale(const QString& localeName);

// The set for a locale's language; any language but the three throws
// std::invalid_argument.
const AppLocalizations& lookupAppLocalizations(const QString& localeName);

// The language the interface shows: the override when one is set, else the first
// of the system's preferred locales that the interface speaks; English when
// nothing matches (a stored override outside the three languages too).
QString resolveLanguage(const QString& override, const QStringList& systemLocales);

}  // namespace voma
