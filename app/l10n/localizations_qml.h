#pragma once
// The active text set as QML sees it. The language follows the override when one
// is set, else the system's preferred locales; changing either switches every
// text at once, without a restart.
#include <QObject>
#include <QStringList>
#include <QTranslator>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "l10n/app_localizations.h"

namespace voma {

class LocalizationsQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppLocalizations)
  QML_SINGLETON
  // A language code, or empty to follow the system.
  Q_PROPERTY(QString languageOverride READ languageOverride WRITE setLanguageOverride NOTIFY changed)
  Q_PROPERTY(QStringList systemLocales READ systemLocales WRITE setSystemLocales NOTIFY changed)
  Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
  Q_PROPERTY(QString category READ category NOTIFY changed)
  Q_PROPERTY(QString account READ account NOTIFY changed)
  Q_PROPERTY(QString feeCategoryParent READ feeCategoryParent NOTIFY changed)
  Q_PROPERTY(QString feeCategoryChild READ feeCategoryChild NOTIFY changed)

 public:
  // Starts with the system's preferred locales (the default QLocale's).
  explicit LocalizationsQml(QObject* parent = nullptr);
  ~LocalizationsQml() override;

  QString languageOverride() const { return override_; }
  void setLanguageOverride(const QString& language);
  QStringList systemLocales() const { return systemLocales_; }
  void setSystemLocales(const QStringList& locales);

  const AppLocalizations& texts() const { return *texts_; }
  QString localeName() const { return texts_->localeName; }
  QString category() const { return texts_->category; }
  QString account() const { return texts_->account; }
  QString feeCategoryParent() const { return texts_->feeCategoryParent; }
  QString feeCategoryChild() const { return texts_->feeCategoryChild; }

  // A binding that takes a text from one of these depends on the language, as
  // if it had read `localeName`: the text changes with the language at once,
  // not only when something else makes the binding run again.
  Q_INVOKABLE QString uploadBookProgress(int percent) const {
    return active().uploadBookProgress(percent);
  }
  Q_INVOKABLE QString uploadCloudCheckProgress(int percent) const {
    return active().uploadCloudCheckProgress(percent);
  }
  Q_INVOKABLE QString switchLocalProgress(int percent) const { return active().switchLocalProgress(percent); }
  Q_INVOKABLE QString pick(const QString& en, const QString& ru, const QString& zh) const {
    return active().pick(en, ru, zh);
  }
  Q_INVOKABLE QString shared(const QString& name) const { return active().shared(name.toStdString()); }

 signals:
  void changed();

 private:
  void apply();
  void installToolkitTexts();
  // The texts, with the language taken as a dependency of the binding being run.
  const AppLocalizations& active() const;

  QString override_;
  QStringList systemLocales_;
  const AppLocalizations* texts_;
  std::unique_ptr<QTranslator> toolkitTexts_;
  std::unique_ptr<QTranslator> dialogTexts_;
};

}  // namespace voma
