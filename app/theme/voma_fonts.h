#pragma once
// The application's own fonts: Noto Sans SC (Debian's Noto Sans CJK, simplified
// Chinese face) and Noto Sans for text, and the two icon fonts. Chinese pages take
// the Chinese face first; English and Russian pages take Noto Sans first, so that
// their quotes and dashes keep Latin widths, and reach the Chinese face only for
// what Noto Sans lacks (a Chinese name).
// All of them ship among the application's assets; nothing is ever downloaded.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace voma {

// The folder of the application's assets: "data/assets" beside the program when
// it is installed, else the assets folder of the build tree.
QString assetsFolder();

// The line height of a text style: the given one, else the base style's, else 1.25.
double lineHeightOf(std::optional<double> height, std::optional<double> baseHeight);

class VomaFonts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The text family of the pages' language ("en", "ru" or "zh").
  Q_PROPERTY(QString family READ textFamily NOTIFY languageChanged)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(QStringList fallback READ fallback CONSTANT)
  Q_PROPERTY(QString outlineIcons READ outlineIcons CONSTANT)
  Q_PROPERTY(QString duotoneIcons READ duotoneIcons CONSTANT)
  Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)

 public:
  using QObject::QObject;

  // The Chinese face: the default of texts that name no family.
  static QString family();
  // The text family a page in that language takes first.
  static QString familyFor(const QString& language);
  QString textFamily() const { return familyFor(language_); }
  QString language() const { return language_; }
  void setLanguage(const QString& language);
  static QStringList fallback();
  static QString outlineIcons();
  static QString duotoneIcons();
  static double lineHeight() { return 1.25; }

  // The font files, relative to the assets folder.
  static QStringList files();

  // Registers the shipped fonts once and makes the application font, with its
  // fallback list, the default of every text. Never fails: a missing file is
  // reported and text falls back along the list. Returns how many files loaded.
  static int preload();

 signals:
  void languageChanged();

 private:
  QString language_ = defaultLanguage();
  static QString defaultLanguage();
};

}  // namespace voma
