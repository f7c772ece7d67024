/*
 * Picks the active text set from the override and the system's locales, and tells QML when it
 * changes. Both setters ignore an equal value, store a new one and go through apply(), which swaps
 * the Qt translators if the set differs and then emits changed(). The invokable methods reach the
 * set through active(), which ties the calling binding to the language.
 */
#include "l10n/localizations_qml.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QQmlEngine>

#include "l10n/dialog_texts.h"

namespace voma {

LocalizationsQml::LocalizationsQml(QObject* parent)
    : QObject(parent), systemLocales_(QLocale().uiLanguages()), texts_(&lookupAppLocalizations(QStringLiteral("en"))) {
  apply();
}

LocalizationsQml::~LocalizationsQml() {
  if (toolkitTexts_) QCoreApplication::removeTranslator(toolkitTexts_.get());
  if (dialogTexts_) QCoreApplication::removeTranslator(dialogTexts_.get());
}

void LocalizationsQml::setLanguageOverride(const QString& language) {
  if (override_ == language) return;
  override_ = language;
  apply();
}

void LocalizationsQml::setSystemLocales(const QStringList& locales) {
  if (systemLocales_ == locales) return;
  systemLocales_ = locales;
  apply();
}

const AppLocalizations& LocalizationsQml::active() const {
  if (const QQmlEngine* engine = qmlEngine(this)) {
    static const QMetaProperty language =
        staticMetaObject.property(staticMetaObject.indexOfProperty("localeName"));
    // Qt records this as if the running binding had read localeName, so its notify signal,
    // changed(), evaluates the binding again.
    engine->captureProperty(const_cast<LocalizationsQml*>(this), language);
  }
  return *texts_;
}

void LocalizationsQml::apply() {
  const AppLocalizations* next = &lookupAppLocalizations(resolveLanguage(override_, systemLocales_));
  // The constructor already points texts_ at English, so an English result would look unchanged on
  // the first run; the empty toolkitTexts_ forces the install then.
  const bool languageChanged = next != texts_ || !toolkitTexts_;
  texts_ = next;
  if (languageChanged) installToolkitTexts();
  // Sent even when the set stays the same, because languageOverride and systemLocales notify
  // through it too.
  emit changed();
}

// The toolkit's built-in texts (tooltips, dialogs) follow the same language.
void LocalizationsQml::installToolkitTexts() {
  if (toolkitTexts_) QCoreApplication::removeTranslator(toolkitTexts_.get());
  if (dialogTexts_) QCoreApplication::removeTranslator(dialogTexts_.get());
  dialogTexts_ = std::make_unique<DialogTexts>(texts_->localeName);
  // Qt asks the latest installed translator first, so the catalogue loaded below goes before these
  // texts.
  QCoreApplication::installTranslator(dialogTexts_.get());
  toolkitTexts_ = std::make_unique<QTranslator>();
  const QString name = texts_->localeName == QLatin1String("zh") ? QStringLiteral("qt_zh_CN")
                                                                 : QStringLiteral("qt_") + texts_->localeName;
  // If loading fails, the translator stays allocated but not installed, and apply() does not try
  // again until the set changes.
  if (texts_->localeName != QLatin1String("en") &&
      toolkitTexts_->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkitTexts_.get());
  }
  if (QQmlEngine* engine = qmlEngine(this)) {
    // The host's own windows (its password prompt) read the language from here.
    engine->setUiLanguage(texts_->localeName);
    engine->retranslate();
  }
}

}  // namespace voma
