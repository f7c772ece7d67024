/*
 * Picks one of three prompt languages and returns its texts. promptLanguage reduces locale names
 * to bare codes through codeOf, and promptTexts turns the chosen code into strings, with English
 * as the fallback in both.
 */
#include "prompt_texts.h"

#include <QLocale>

namespace voma {
namespace {

// Drops script and territory, so "ru_RU" gives "ru"; an empty result means the prompt has no texts
// in that language, as for "de_DE".
QString codeOf(const QString& name) {
  const QString language = QLocale::languageToCode(QLocale(name).language());
  return language == QLatin1String("zh") || language == QLatin1String("ru") || language == QLatin1String("en") ? language
                                                                                                                  : QString();
}

}  // namespace

QString promptLanguage(const QString& applicationLanguage, const QStringList& systemLanguages) {
  if (!applicationLanguage.isEmpty() && !codeOf(applicationLanguage).isEmpty()) return codeOf(applicationLanguage);
  // The system's order of preference decides: "de-DE", "ru-RU", "en-US" gives "ru", because German
  // is skipped.
  for (const QString& name : systemLanguages) {
    const QString code = codeOf(name);
    if (!code.isEmpty()) return code;
  }
  return QStringLiteral("en");
}

PromptTexts promptTexts(const QString& language) {
  if (language == QLatin1String("zh")) {
    return {QStringLiteral("验证身份"), QStringLiteral("请输入本机登录密码以继续。"), QStringLiteral("密码"),
            QStringLiteral("密码错误，请重试。"), QStringLiteral("验证"), QStringLiteral("取消")};
  }
  if (language == QLatin1String("ru")) {
    return {QStringLiteral("Подтверждение личности"),
            QStringLiteral("Чтобы продолжить, введите пароль для входа в систему."), QStringLiteral("Пароль"),
            QStringLiteral("Неверный пароль. Попробуйте ещё раз."), QStringLiteral("Проверить"),
            QStringLiteral("Отмена")};
  }
  // An unknown code also lands here, so the prompt is not left without texts.
  return {QStringLiteral("Verify identity"), QStringLiteral("Enter your login password to continue."),
          QStringLiteral("Password"), QStringLiteral("Wrong password. Try again."), QStringLiteral("Verify"),
          QStringLiteral("Cancel")};
}

}  // namespace voma
