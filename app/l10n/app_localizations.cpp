/*
 * Holds the three language sets and picks between them. A raw locale name is first cut down to its
 * language code; resolveLanguage() turns the user's and the system's wishes into a supported code,
 * and lookupAppLocalizations() gives the set for it. The progress methods and pick() then work on
 * that set's own fields, with localeName deciding the variant.
 */
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <stdexcept>

#include "l10n/shared_texts.h"

namespace voma {
namespace {

// A field left out of one of these builders would stay an empty string without any error, so a new
// text has to be added to all three.
AppLocalizations english() {
  AppLocalizations set;
  set.localeName = QStringLiteral("en");
  set.category = QStringLiteral("Category");
  set.account = QStringLiteral("Account");
  set.feeCategoryParent = QStringLiteral("Transfer fees");
  set.feeCategoryChild = QStringLiteral("Fee");
  set.uploadBookProgressText = QStringLiteral("Uploading ledger records %1%");
  set.uploadCloudCheckProgressText = QStringLiteral("Checking cloud records %1%");
  set.switchLocalProgressText = QStringLiteral("Organizing the ledger and leaving the cloud. %1%");
  return set;
}

AppLocalizations russian() {
  AppLocalizations set;
  set.localeName = QStringLiteral("ru");
  set.category = QStringLiteral("Категория");
  set.account = QStringLiteral("Счёт");
  set.feeCategoryParent = QStringLiteral("Комиссии перевода");
  set.feeCategoryChild = QStringLiteral("Комиссия");
  set.uploadBookProgressText = QStringLiteral("Загружаем записи книги %1%");
  set.uploadCloudCheckProgressText = QStringLiteral("Проверка записей в облаке %1%");
  set.switchLocalProgressText = QStringLiteral("Подготовка книги и выход из облака. %1%");
  return set;
}

AppLocalizations chinese() {
  AppLocalizations set;
  set.localeName = QStringLiteral("zh");
  set.category = QStringLiteral("分类");
  set.account = QStringLiteral("账户");
  set.feeCategoryParent = QStringLiteral("转账费用");
  set.feeCategoryChild = QStringLiteral("手续费");
  set.uploadBookProgressText = QStringLiteral("正在上传账本记录 %1%");
  set.uploadCloudCheckProgressText = QStringLiteral("正在核对云端记录 %1%");
  set.switchLocalProgressText = QStringLiteral("正在整理账本 并退出云端。%1%");
  return set;
}

}  // namespace

// Only "%1" is replaced and the percent sign after it stays: 40 gives "Uploading ledger records
// 40%".
QString AppLocalizations::uploadBookProgress(int percent) const { return uploadBookProgressText.arg(percent); }

QString AppLocalizations::uploadCloudCheckProgress(int percent) const {
  return uploadCloudCheckProgressText.arg(percent);
}

QString AppLocalizations::switchLocalProgress(int percent) const { return switchLocalProgressText.arg(percent); }

// Returns a reference to one of the arguments, not a copy, so a caller that passes temporaries
// must copy the result within the same expression.
const QString& AppLocalizations::pick(const QString& en, const QString& ru, const QString& zh) const {
  if (localeName.startsWith(QLatin1String("zh"))) return zh;
  if (localeName.startsWith(QLatin1String("ru"))) return ru;
  return en;
}

QString AppLocalizations::shared(std::string_view name) const {
  const SharedText* text = findSharedText(name);
  if (text == nullptr) return {};
  return pick(text->en, text->ru, text->zh);
}

QString languageCodeOf(const QString& localeName) {
  QString code = localeName.trimmed().toLower();
  // The first separator ends the code: "ru_RU.UTF-8" is cut at index 2 to "ru". A name without one
  // is kept whole.
  const qsizetype end = code.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
  if (end >= 0) code.truncate(end);
  return code;
}

bool isSupportedLocale(const QString& localeName) {
  return kSupportedLanguages.contains(languageCodeOf(localeName));
}

const AppLocalizations& lookupAppLocalizations(const QString& localeName) {
  // Built once, on the first call, so the returned references stay valid until the program ends.
  static const AppLocalizations en = english();
  static const AppLocalizations ru = russian();
  static const AppLocalizations zh = chinese();
  const QString code = languageCodeOf(localeName);
  if (code == QLatin1String("en")) return en;
  if (code == QLatin1String("ru")) return ru;
  if (code == QLatin1String("zh")) return zh;
  throw std::invalid_argument("no texts for the locale " + localeName.toStdString());
}

QString resolveLanguage(const QString& override, const QStringList& systemLocales) {
  // A set override replaces the system's list instead of heading it: override "de" with system
  // "ru_RU" gives "en", while no override with "de_DE", "ru_RU" gives "ru".
  const QStringList candidates = override.isEmpty() ? systemLocales : QStringList{override};
  for (const QString& locale : candidates) {
    if (isSupportedLocale(locale)) return languageCodeOf(locale);
  }
  return kSupportedLanguages.first();
}

}  // namespace voma
