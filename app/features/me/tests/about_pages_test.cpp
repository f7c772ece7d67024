// The about page and the pages under it, reached from the Me page: the version
// line, the licences of everything the application ships, the legal texts.
#include <QDir>

#include "features/me/about_info.h"
#include "features/me/tests/me_fixture.h"
#include "licence_entries.h"

namespace voma::tests {
namespace {

TEST(AboutRules, TheVersionIsShownUpToItsBuildNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.1.5+51", "1.1.5"}, {" 2.0.0 ", "2.0.0"}, {"0.1.0", "0.1.0"}, {"+7", ""}, {"", ""},
  };
  for (const auto& [raw, shown] : cases) {
    EXPECT_EQ(AboutInfo::shownVersion(QString::fromLatin1(raw)), QString::fromLatin1(shown)) << raw;
  }
}

// The build's own assets: every font and icon set the application ships has its licence text there.
TEST(AboutRules, EveryShippedFontAndIconSetHasItsLicenceText) {
  const auto entries = licenceEntries(QStringLiteral(VOMA_BUILD_ASSETS_DIR));
  for (const char* name : {"Noto Sans CJK SC", "Noto Sans", "Tabler Icons", "Phosphor Icons", "Cryptocurrency Icons",
                           "JSZip", "docx-preview", "pptx-to-html", "Qt 6", "QCoro", "libsodium", "SQLite", "OpenSSL", "ZXing-C++"}) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const LicenceEntry& entry) { return entry.packages.contains(name); });
    ASSERT_NE(found, entries.end()) << name;
    EXPECT_FALSE(found->text.trimmed().isEmpty()) << name;
  }
}

using AboutPagesTest = MeFixture;

TEST_F(AboutPagesTest, TheAboutPageLeadsToTheLicencesAndTheLegalTexts) {
  QCoreApplication::setApplicationVersion(QStringLiteral("1.1.5+51"));
  const std::shared_ptr<void> forget(nullptr, [](void*) { QCoreApplication::setApplicationVersion(QString()); });
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  EXPECT_EQ(textOf("aboutVersion"), QStringLiteral("1.1.5"));
  ASSERT_NO_FATAL_FAILURE(openBy("openLicences", "licencesPage"));
  EXPECT_EQ(textsOf(QStringLiteral("licenceName")).front(), QStringLiteral("Noto Sans CJK SC"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("licence_0"));
  ASSERT_TRUE(find(QStringLiteral("licenceText")));
  EXPECT_FALSE(textOf("licenceText").isEmpty());
}

TEST_F(AboutPagesTest, TheLegalPageOpensFromTheAboutPage) {
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAbout", "aboutPage"));
  EXPECT_FALSE(shown("aboutVersion")) << "no version known, no line";
  ASSERT_NO_FATAL_FAILURE(openBy("openLegal", "legalPage"));
}

}  // namespace
}  // namespace voma::tests
