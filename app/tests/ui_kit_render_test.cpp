// The kit's sample sheet renders in every language and theme, and the theme
// reaches what is drawn.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSet>

#include "tests/render_qml.h"
#include "theme/voma_fonts.h"
#include "theme/voma_tokens.h"

namespace voma {
namespace {

// Draws the same gallery page in different languages and themes and compares the resulting
// pictures with each other and with the theme's tokens.
class UiKitSheet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "ui_kit_render_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    // Comes after the application object, because Qt's font database needs one, and before the
    // first page is drawn.
    VomaFonts::preload();
  }
  // Allows 100 ms for animations to settle; English in the dark theme is saved as
  // ui-kit-en-dark.png.
  static QImage render(const QString& language, bool dark) {
    return testing::renderQml(QUrl(QStringLiteral("qrc:/Voma/widgets/UiKitGallery.qml")),
                              {QSize(1280, 720), language, dark, 100},
                              QStringLiteral("ui-kit-%1-%2").arg(language, dark ? "dark" : "light"));
  }
  // Looks at every fourth pixel both ways, so a 1280 by 720 picture takes 320 × 180 = 57,600
  // lookups.
  static int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
  }
};

TEST_F(UiKitSheet, RendersInEveryLanguageAndBothThemes) {
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("zh")}) {
    const QImage light = render(language, false);
    const QImage dark = render(language, true);
    ASSERT_FALSE(light.isNull()) << language.toStdString();
    ASSERT_FALSE(dark.isNull()) << language.toStdString();
    EXPECT_EQ(light.size(), QSize(1280, 720));
    // A blank page would have a single colour, so this bound fails when the sheet loads but draws
    // nothing.
    EXPECT_GT(distinctColours(light), 20) << language.toStdString();
    EXPECT_GT(distinctColours(dark), 20) << language.toStdString();
    EXPECT_NE(light, dark) << language.toStdString();
    // The bottom-right corner is bare page: the canvas token of each theme.
    EXPECT_EQ(light.pixel(1275, 715), VomaTokens::light().canvas) << language.toStdString();
    EXPECT_EQ(dark.pixel(1275, 715), VomaTokens::dark().canvas) << language.toStdString();
  }
}

// A language whose texts fell back to English would give the same picture as English.
TEST_F(UiKitSheet, LanguagesDrawDifferentTexts) {
  EXPECT_NE(render("en", false), render("zh", false));
  EXPECT_NE(render("en", false), render("ru", false));
}

}  // namespace
}  // namespace voma
