#pragma once
// The password prompt's texts, in the language the application shows: English,
// Russian or Chinese.
#include <QString>
#include <QStringList>

namespace voma {

struct PromptTexts {
  QString title;
  QString explanation;
  QString password;
  QString wrongPassword;
  QString verify;
  QString cancel;
};

// The language the application set on its engine, else the first of the
// system's languages that it speaks, else English.
QString promptLanguage(const QString& applicationLanguage, const QStringList& systemLanguages);

PromptTexts promptTexts(const QString& language);

}  // namespace voma
