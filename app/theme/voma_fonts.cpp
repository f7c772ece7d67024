/*
 * Picks text families by language and registers the shipped font files with Qt. preload() finds
 * the assets folder, loads the listed files, lets the Chinese face fill in for Noto Sans and sets
 * the application font. Qt finds fonts by family name, so the names here must match those inside
 * the files. The first entry of fallback() serves as the Latin face in several places, so
 * reordering that list changes more than the fallback.
 */
#include "theme/voma_fonts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>

#include "l10n/app_localizations.h"

namespace voma {

QString assetsFolder() {
  const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
  // Only the folder's presence is checked: an installed folder lacking some files is still chosen,
  // and preload() then warns about those files.
  if (QFileInfo(installed).isDir()) return installed;
  return QStringLiteral(VOMA_BUILD_ASSETS_DIR);
}

double lineHeightOf(std::optional<double> height, std::optional<double> baseHeight) {
  return height.value_or(baseHeight.value_or(VomaFonts::lineHeight()));
}

QString VomaFonts::family() { return QStringLiteral("Noto Sans CJK SC"); }

QString VomaFonts::familyFor(const QString& language) {
  // Only Chinese takes the Chinese face; a language unknown to the program gets Noto Sans like
  // English and Russian.
  return languageCodeOf(language) == QLatin1String("zh") ? family() : fallback().first();
}

void VomaFonts::setLanguage(const QString& language) {
  // The family property shares this signal, so a repeated language must not emit it and make texts
  // lay out again for nothing.
  if (language == language_) return;
  language_ = language;
  emit languageChanged();
}

// Until the frame says which language its pages speak: the one they would pick.
QString VomaFonts::defaultLanguage() { return resolveLanguage({}, QLocale().uiLanguages()); }

QStringList VomaFonts::fallback() {
  return {QStringLiteral("Noto Sans"),      QStringLiteral("PingFang SC"), QStringLiteral("Hiragino Sans GB"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Segoe UI"),  QStringLiteral("Roboto")};
}

QString VomaFonts::outlineIcons() { return QStringLiteral("tabler-icons"); }
QString VomaFonts::duotoneIcons() { return QStringLiteral("Phosphor-Duotone"); }

QStringList VomaFonts::files() {
  return {QStringLiteral("fonts/NotoSansCJK-Regular.ttc"), QStringLiteral("fonts/NotoSansCJK-Bold.ttc"),
          QStringLiteral("fonts/NotoSans-Regular.ttf"), QStringLiteral("fonts/tabler-icons.ttf"),
          QStringLiteral("fonts/Phosphor-Duotone.ttf")};
}

// Call it after the GUI application exists: the work is done once, so a call made too early would
// leave the application font unset for good.
int VomaFonts::preload() {
  // −1 means not yet run. Later calls return the first count, so a file that failed to load is not
  // tried again.
  static int loaded = -1;
  if (loaded >= 0) return loaded;
  loaded = 0;
  const QDir assets(assetsFolder());
  for (const QString& file : files()) {
    // Qt returns −1 for a font it can't load and an id from 0 up otherwise, so 0 is a success.
    if (QFontDatabase::addApplicationFont(assets.filePath(file)) < 0) {
      qWarning().noquote() << "voma fonts: cannot load" << assets.filePath(file);
    } else {
      ++loaded;
    }
  }
  // What the Latin face lacks (Chinese characters, full-width forms) comes from the Chinese one.
  QFont::insertSubstitution(fallback().first(), family());
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    QFont font(family());
    font.setFamilies(QStringList{family()} + fallback());
    QGuiApplication::setFont(font);
  }
  return loaded;
}

}  // namespace voma
