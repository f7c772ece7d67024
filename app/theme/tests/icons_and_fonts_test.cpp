// Record icon keys, and the shipped fonts: every glyph the program draws exists
// in the font that draws it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <memory>

#include "theme/icon_keys.h"
#include "theme/outline_glyphs.h"
#include "theme/voma_fonts.h"

namespace voma {
namespace {

// Keys are matched byte for byte: a capital letter or a trailing space is enough to miss the entry
// and fall to the default glyph.
TEST(IconKeys, MapsKeysToDuotoneGlyphs) {
  const std::pair<const char*, char32_t> cases[] = {
      {"food", 0xE263},   {"tax", 0xEE43},     {"play", 0xE8C3}, {"globe", 0xE28F}, {"diamond", 0xE1ED},
      {"transfer", 0xE039}, {"robot", 0xE763}, {"cat", 0xE749},  {"stock-acc", 0xE157},
      // unknown keys, the empty key and other spellings give the default glyph
      {"Food", 0xE479},   {"", 0xE479},        {"food ", 0xE479}, {"unknown", 0xE479},
  };
  for (const auto& [key, glyph] : cases) EXPECT_EQ(vomaDuotone(key), glyph) << key;
}

// Several keys may draw the same glyph. The closing inequality guards against a table that gives
// one glyph to everything, which would pass all the pairs.
TEST(IconKeys, SharedGlyphs) {
  const std::pair<const char*, const char*> pairs[] = {{"office", "salary"},    {"pet", "paw"},
                                                      {"venue", "storefront"}, {"entertain", "coffee"},
                                                      {"invest", "stock-acc"}, {"refund", "transfer"}};
  for (const auto& [a, b] : pairs) EXPECT_EQ(vomaDuotone(a), vomaDuotone(b)) << a << " " << b;
  EXPECT_NE(vomaDuotone("cat"), vomaDuotone("dog"));
}

// The style's own height wins even when it is smaller than the base's: 1.0 against 1.4 gives 1.0.
TEST(VomaFonts, LineHeightGivenThenBaseThenDefault) {
  EXPECT_DOUBLE_EQ(lineHeightOf(std::nullopt, std::nullopt), 1.25);
  EXPECT_DOUBLE_EQ(lineHeightOf(std::nullopt, 1.4), 1.4);
  EXPECT_DOUBLE_EQ(lineHeightOf(1.0, 1.4), 1.0);
}

// Gives the font tests a running GUI application, which Qt's font classes need, and a way to open
// a font file directly from the build tree.
class ShippedFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so they are
    // static; locals would dangle once this function returns.
    static int argc = 1;
    static char name[] = "fonts_test";
    static char* argv[] = {name, nullptr};
    // Only one application object may exist in a process, so one made earlier is reused. It is
    // never deleted here and lasts until the process ends.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  // Reads the file itself, not the font database, so a font of the same name installed on the
  // system can't stand in for the shipped one.
  static QRawFont font(const QString& file) {
    const QString path = QDir(QStringLiteral(VOMA_BUILD_ASSETS_DIR)).filePath(QStringLiteral("fonts/") + file);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void; the
    // callers stop on isValid() instead.
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    return QRawFont(path, 20);
  }
};

TEST_F(ShippedFonts, TheOutlineFontHasEveryControlGlyph) {
  const QRawFont tabler = font(QStringLiteral("tabler-icons.ttf"));
  ASSERT_TRUE(tabler.isValid());
  // QML picks the font by family name, so the name inside the file must equal the one the program
  // asks for, or another font would draw the icons.
  EXPECT_EQ(tabler.familyName(), VomaFonts::outlineIcons());
  for (const char32_t glyph : outline_glyph::kAll) {
    EXPECT_TRUE(tabler.supportsCharacter(glyph)) << std::hex << static_cast<unsigned>(glyph);
  }
}

// A duotone icon needs two glyphs, so both are looked up for each key: "food" needs 0xE263 and,
// one below, 0xE262.
TEST_F(ShippedFonts, TheDuotoneFontHasBothLayersOfEveryKey) {
  const QRawFont duotone = font(QStringLiteral("Phosphor-Duotone.ttf"));
  ASSERT_TRUE(duotone.isValid());
  EXPECT_EQ(duotone.familyName(), VomaFonts::duotoneIcons());
  std::vector<std::string_view> keys = duotoneKeys();
  // duotoneKeys() lists only keys with a glyph of their own; the empty key brings in the default
  // one, 0xE479, with its layer 0xE478.
  keys.push_back("");  // the default glyph
  for (const std::string_view key : keys) {
    const char32_t glyph = vomaDuotone(key);
    EXPECT_TRUE(duotone.supportsCharacter(glyph)) << key;
    EXPECT_TRUE(duotone.supportsCharacter(duotoneSecondary(glyph))) << key;
  }
}

// The Latin file must also carry Cyrillic, the euro sign and the no-break space, while both
// weights of the Chinese file must carry Latin and Cyrillic letters besides Chinese ones.
TEST_F(ShippedFonts, TextFontsCoverTheThreeLanguages) {
  const QRawFont latin = font(QStringLiteral("NotoSans-Regular.ttf"));
  ASSERT_TRUE(latin.isValid());
  EXPECT_EQ(latin.familyName(), VomaFonts::fallback().first());
  for (const char32_t c : {U'A', U'ё', U'Щ', U'€', U'\u00A0'}) EXPECT_TRUE(latin.supportsCharacter(c));
  for (const QString& file : {QStringLiteral("NotoSansCJK-Regular.ttc"), QStringLiteral("NotoSansCJK-Bold.ttc")}) {
    const QRawFont cjk = font(file);
    ASSERT_TRUE(cjk.isValid()) << file.toStdString();
    for (const char32_t c : {U'账', U'户', U'转', U'A', U'Я'}) EXPECT_TRUE(cjk.supportsCharacter(c)) << file.toStdString();
  }
}

TEST_F(ShippedFonts, PreloadRegistersTheApplicationFamilies) {
  // Equality means that no file was skipped: preload() counts successes and merely warns about a
  // file that can't be loaded.
  EXPECT_EQ(VomaFonts::preload(), VomaFonts::files().size());
  const QStringList families = QFontDatabase::families();
  for (const QString& family : {VomaFonts::family(), VomaFonts::fallback().first(), VomaFonts::outlineIcons(),
                                VomaFonts::duotoneIcons()}) {
    EXPECT_TRUE(families.contains(family)) << family.toStdString();
  }
  // preload() sets the application font only when a GUI application already runs, which
  // SetUpTestSuite sees to.
  EXPECT_EQ(QGuiApplication::font().families().first(), VomaFonts::family());
}

// How wide a page's text in that language draws: quotes keep their Latin width
// on English and Russian pages and their full width on Chinese ones, and a
// Chinese name on an English page still draws in the Chinese face.
TEST_F(ShippedFonts, PagesTakeTheFaceOfTheirLanguageFirst) {
  // Lets this test run on its own; after an earlier call in the same process it returns at once.
  VomaFonts::preload();
  const auto widthOf = [](const QString& language, const QString& text) {
    // A QML singleton belongs to its engine, so a new engine gives each measurement a fresh
    // VomaFonts, and the language set by one call doesn't reach the next.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The language is set after the text is built, so the measured width also depends on
    // languageChanged making the family binding read its value again.
    component.setData(QStringLiteral("import QtQuick\nimport Voma\nText { font.family: VomaFonts.family; "
                                     "font.pixelSize: 40; textFormat: Text.PlainText; text: \"%1\"; "
                                     "Component.onCompleted: VomaFonts.language = \"%2\" }")
                          .arg(text, language)
                          .toUtf8(),
                      QUrl());
    // Declared after the engine and the component, so it is destroyed before them.
    std::unique_ptr<QObject> item(component.create());
    EXPECT_TRUE(item) << component.errorString().toStdString();
    // A failed creation gives 0, which would satisfy the "less than" checks below; the expectation
    // above has already failed the test by then.
    return item ? item->property("implicitWidth").toDouble() : 0.0;
  };
  const QString quote = QStringLiteral("\u201C");
  // At 40 pixels a full-width glyph takes about 40 and a Latin quote far less; the limits 24 and
  // 34 tell the two faces apart without fixing exact widths.
  EXPECT_LT(widthOf("en", quote), 24);
  EXPECT_LT(widthOf("ru", quote), 24);
  EXPECT_GT(widthOf("zh", quote), 34);
  // The character is missing from Noto Sans, so this passes through the substitution that
  // preload() sets up.
  EXPECT_GT(widthOf("en", QStringLiteral("\u8D26")), 34) << "not the Latin face's empty box";
}

TEST_F(ShippedFonts, LicenceTextsShipBesideTheFonts) {
  // Some slimmed-down systems leave out package documentation, and with it the texts.
  if (!QFileInfo::exists(QStringLiteral("/usr/share/doc/fonts-noto-cjk/copyright"))) GTEST_SKIP();
  // Looks in the build tree's assets, the same folder that font() reads, even if an installed
  // folder lies beside the program.
  const QDir fonts(QStringLiteral(VOMA_BUILD_ASSETS_DIR "/fonts"));
  for (const char* licence : {"NotoSansSC-OFL.txt", "NotoSans-OFL.txt"}) {
    QFile file(fonts.filePath(licence));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << licence;
    EXPECT_TRUE(file.readAll().contains("Open Font License")) << licence;
  }
}

}  // namespace
}  // namespace voma
