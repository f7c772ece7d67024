// The "Me" page: the language row and dialog, the theme capsule, the avatar sheet
// and the name prompt, driven through the running program as a user clicks.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "domain/records/profile_avatars.h"
#include "features/me/me_page_model.h"
#include "state/profile/app_profile.h"
#include "features/me/tests/me_fixture.h"

namespace voma::tests {
namespace {

// Checks two rules as plain functions, the language choice and the avatar match, then works the Me
// page in a window. A window test opens the page, clicks items by name, and compares what the
// profile stores with what the page shows. Dialogs and stored values may follow a click with a
// delay, so several checks wait for them. Some tests build on their own earlier steps, such as a
// language or a name stored a moment before, so the order inside them matters.
TEST(MePageRules, TheLanguageRowShowsOnlyTheThreeLanguagesAndElseTheSystem) {
  // A missing value, an unknown code such as "de" and an empty string fall back to "system"; the
  // three known codes pass through unchanged.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "system"}, {"zh", "zh"}, {"en", "en"}, {"ru", "ru"}, {"de", "system"}, {"", "system"},
  };
  for (const auto& [stored, shown] : cases) {
    EXPECT_EQ(MePageModel::languageChoice(stored), QString::fromLatin1(shown)) << stored.value_or("(none)");
  }
}

TEST(MePageRules, AnAvatarIsMatchedByIconAndColourTogether) {
  // The expected value is the place in the avatar list, or nothing if the pair is not there. Icon
  // or colour alone is not enough: "star" fails in the colour of "user", and "rocket" fails in a
  // colour the list does have.
  const std::tuple<const char*, std::int64_t, std::optional<std::size_t>> cases[] = {
      {"star", 0xFFC8924A, 11},          // shares its colour with "smiley"
      {"smiley", 0xFFC8924A, 1},
      {"user", 0xFF1B4D3E, 0},
      {"star", 0xFF1B4D3E, std::nullopt},  // an icon of the list in another colour
      {"rocket", 0xFFC8924A, std::nullopt},
  };
  for (const auto& [icon, color, place] : cases) {
    EXPECT_EQ(profileAvatarIndex(icon, color), place) << icon;
  }
}

// One open local book; the page is opened from the shell as its "Me" tab opens it.
class MePageTest : public MeFixture {
 protected:
  // Hides the fixture's find() within this class and looks once, without waiting. The inherited
  // helpers, such as openMe(), still use their own version.
  QQuickItem* find(const char* name) { return findVisibleIn(view.contentItem(), QString::fromLatin1(name)); }
  void click(const char* name, int settleMs) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name;
    clickMiddle(view, item, settleMs);
  }
  void click(const char* name) { click(name, 400); }
  QString rowValue(const char* row) {
    QQuickItem* at = find(row);
    // Searched inside the row, as the name "rowValue" is not unique on the page. A missing row or
    // value gives an empty string, which fails the comparison instead of crashing.
    QQuickItem* value = at ? findVisibleIn(at, QStringLiteral("rowValue")) : nullptr;
    return value ? value->property("text").toString() : QString();
  }
  std::vector<int> markedAvatars() {
    std::vector<int> marked;
    for (int at = 0; at < 16; ++at) {
      QQuickItem* cell = find(("avatar_" + std::to_string(at)).c_str());
      // A cell that is not visible is passed over, so the result lists the marked cells on show,
      // in rising order.
      if (cell && cell->property("selected").toBool()) marked.push_back(at);
    }
    return marked;
  }
};

TEST_F(MePageTest, TheLanguageDialogStoresTheChoiceAndSystemDefaultRemovesIt) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  EXPECT_EQ(rowValue("languageRow"), QStringLiteral("System default"));
  click("languageRow");
  ASSERT_TRUE(popupOpen(QStringLiteral("languageDialog")));
  click("choice_ru");
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, QStringLiteral("languageDialog")); }, 3000));
  EXPECT_EQ(s().profile().localeOverride, std::optional<std::string>("ru"));
  EXPECT_EQ(rowValue("languageRow"), QStringLiteral("Русский"));

  // Closing the dialog by its close button changes nothing.
  click("languageRow");
  click("choiceClose");
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, QStringLiteral("languageDialog")); }, 3000));
  EXPECT_EQ(s().profile().localeOverride, std::optional<std::string>("ru"));

  click("languageRow");
  click("choice_system");
  // The system default is stored as no value at all, not as the word "system".
  EXPECT_EQ(s().profile().localeOverride, std::nullopt);
  EXPECT_EQ(rowValue("languageRow"), QStringLiteral("System default"));
}

TEST_F(MePageTest, AStoredLanguageOfAnotherKindShowsTheSystemAndMarksNoOption) {
  // Stored through the state, because the dialog has no option for this language.
  runToEnd(s().profile().setLocaleOverride(std::string("de")));
  ASSERT_NO_FATAL_FAILURE(openMe());
  EXPECT_EQ(rowValue("languageRow"), QStringLiteral("System default"));
  click("languageRow");
  for (const char* option : {"choice_system", "choice_zh", "choice_en", "choice_ru"}) {
    ASSERT_TRUE(find(option)) << option;
    // The row falls back to "System default", but the dialog goes by what is stored: "de" matches
    // none of the four, so not even the system option is marked.
    EXPECT_FALSE(find(option)->property("isCurrent").toBool()) << option;
  }
}

TEST_F(MePageTest, TheThemeCapsuleSetsTheTheme) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  // The mode differs from one case to the next, so a segment that did nothing would leave the
  // previous mode in place and fail.
  const std::pair<const char*, ThemeMode> cases[] = {
      {"theme_dark", ThemeMode::dark}, {"theme_light", ThemeMode::light}, {"theme_system", ThemeMode::system}};
  for (const auto& [segment, mode] : cases) {
    click(segment);
    // The outcome of the wait is not used; if it runs out, the comparison below reports both
    // modes.
    settleUntil([&] { return s().profile().themeMode == mode; }, 3000);
    EXPECT_EQ(s().profile().themeMode, mode) << segment;
  }
}

TEST_F(MePageTest, CloudManagementOpensTheSavedClouds) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  click("openClouds", 700);
  EXPECT_TRUE(find("savedCloudsPage"));
}

TEST_F(MePageTest, TheAvatarSheetMarksOnlyTheMatchingCellAndStoresThePick) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  click("profileAvatar");
  ASSERT_TRUE(popupOpen(QStringLiteral("avatarSheet")));
  click("avatar_11");  // "star", whose colour "smiley" shares
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, QStringLiteral("avatarSheet")); }, 3000));
  EXPECT_EQ(s().profile().icon(), "star");
  EXPECT_EQ(s().profile().color(), 0xFFC8924A);

  click("profileAvatar");
  // The whole list is compared, so a mark on cell 1, "smiley" in the same colour, would fail the
  // test.
  EXPECT_EQ(markedAvatars(), std::vector<int>{11});
}

TEST_F(MePageTest, TheNamePromptStoresTheNameTrimmedAndABlankNameChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(openMe());
  // The second case relies on the first: three blanks trim to nothing, so the name stored before
  // has to remain.
  const std::pair<const char*, const char*> cases[] = {{"  Ada Lovelace  ", "Ada Lovelace"}, {"   ", "Ada Lovelace"}};
  for (const auto& [typed, stored] : cases) {
    click("profileName");
    QQuickItem* field = find("namePromptField");
    ASSERT_TRUE(field) << typed;
    // The text is set and the prompt submitted directly, without keys or a button, so the blanks
    // reach submit() exactly as written.
    field->setProperty("text", QString::fromUtf8(typed));
    QObject* prompt = view.rootObject()->findChild<QObject*>(QStringLiteral("namePrompt"));
    ASSERT_TRUE(prompt);
    QMetaObject::invokeMethod(prompt, "submit");
    settle(400);
    EXPECT_EQ(s().profile().name(), stored) << typed;
    EXPECT_EQ(find("profileName")->property("text").toString(), QString::fromUtf8(stored));
  }
}

}  // namespace
}  // namespace voma::tests
