// The first-run frame makes a book in the running state through the create-book wizard.
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "features/book/tests/wizard_driver.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

using FirstRunTest = RealWindowFixture<StateFixture>;

TEST_F(FirstRunTest, ANameAndCreateMakeTheFirstBook) {
  AppState& s = loadState();
  ASSERT_TRUE(s.books.empty());
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  WizardDriver wizard(view);
  EXPECT_FALSE(wizard.find("wizardJoin") == nullptr) << "the first run offers joining a ledger";
  ASSERT_TRUE(wizard.next(0));
  ASSERT_TRUE(wizard.typeInto("wizardName", ""));
  EXPECT_FALSE(wizard.find("wizard-next-1")->property("enabled").toBool()) << "no name, no book";
  ASSERT_TRUE(wizard.typeInto("wizardName", "  Home  "));
  ASSERT_TRUE(wizard.next(1) && wizard.next(2) && wizard.next(3) && wizard.next(4));
  settle();
  ASSERT_EQ(s.books.size(), 1u);
  EXPECT_EQ(s.books[0].name, "Home");
  EXPECT_EQ(s.currentBookId, s.books[0].id);
  EXPECT_FALSE(s.categoriesOf(s.books[0].id).empty()) << "the preset categories of the language";
  // The created-book feedback was taken and shown as a notice.
  EXPECT_FALSE(s.catalog().hasBookFeedback());
  auto* notices = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
  ASSERT_TRUE(notices);
  ASSERT_EQ(notices->items().size(), 1u);
  EXPECT_TRUE(notices->items()[0].text.contains(QStringLiteral("Home")));
}

// The system's language as the pages see it, for one test.
class DefaultLocale {
 public:
  explicit DefaultLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
  ~DefaultLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

struct LanguageCase {
  const char* system;
  std::optional<std::string> chosen;  // the language picked in the program, if any
  const char* account;
  const char* category;  // the first preset level-1 category
  const char* currency;  // the book's base currency
};

class FirstRunLanguageTest : public FirstRunTest, public ::testing::WithParamInterface<LanguageCase> {};

// A system language the interface lacks gets English pages, and so English
// starter categories and accounts and the English default currency; a language
// chosen in the program wins over the system's.
TEST_P(FirstRunLanguageTest, TheStarterCategoriesAccountsAndCurrencyFollowTheInterfaceLanguage) {
  const LanguageCase& c = GetParam();
  DefaultLocale system(QString::fromLatin1(c.system));
  AppState& s = loadState();
  if (c.chosen) runToEnd(s.profile().setLocaleOverride(c.chosen));
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  WizardDriver wizard(view);
  ASSERT_TRUE(wizard.toPlaceStep("Home") && wizard.next(4));
  ASSERT_TRUE(settleUntil([&] { return !s.books.empty(); }));
  const std::string bookId = s.books[0].id;
  const auto categories = s.categoriesOf(bookId);
  const auto live = std::find_if(categories.begin(), categories.end(), [](const Category& each) { return each.id == "p-live"; });
  ASSERT_NE(live, categories.end());
  EXPECT_EQ(live->name, c.category);
  ASSERT_FALSE(s.accountsOf(bookId).empty());
  EXPECT_EQ(s.accountsOf(bookId).front().name, c.account);
  EXPECT_EQ(s.books[0].baseCurrency, c.currency);
  EXPECT_EQ(s.accountsOf(bookId).front().currency, c.currency);
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstRunLanguageTest,
                         ::testing::Values(LanguageCase{"de_DE", std::nullopt, "Cash", "Daily life", "USD"},
                                           LanguageCase{"ru_RU", std::nullopt, "Наличные", "Быт", "RUB"},
                                           LanguageCase{"ru_RU", std::string("en"), "Cash", "Daily life", "USD"},
                                           LanguageCase{"fr_FR", std::string("ru"), "Наличные", "Быт", "RUB"},
                                           LanguageCase{"en_US", std::string("zh"), "现金", "吃喝住行", "CNY"}));

struct NameCase {
  const char* typed;
  const char* kept;
};

class FirstRunNameTest : public FirstRunTest, public ::testing::WithParamInterface<NameCase> {};

// A first name wider than a book name may be is cut to the width, in the field
// where the user sees it, when "Next" is pressed, and the book is made.
TEST_P(FirstRunNameTest, ANameTooWideIsCutToTheBookWidthAndTheBookIsMade) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  WizardDriver wizard(view);
  ASSERT_TRUE(wizard.next(0));
  ASSERT_TRUE(wizard.typeInto("wizardName", QString::fromUtf8(GetParam().typed)));
  QQuickItem* field = wizard.find("wizardName");
  ASSERT_TRUE(wizard.next(1));
  EXPECT_EQ(field->property("text").toString().toStdString(), GetParam().kept) << "the field shows what was kept";
  ASSERT_TRUE(wizard.next(2) && wizard.next(3) && wizard.next(4));
  ASSERT_TRUE(settleUntil([&] { return !s.books.empty(); })) << "the book was made";
  EXPECT_EQ(s.books[0].name, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Names, FirstRunNameTest,
                         ::testing::Values(NameCase{"Household and travel expenses 2026", "Household and travel"},
                                           NameCase{"  我们家的日常开销和旅行账本  ", "我们家的日常开销和旅"}));

}  // namespace
}  // namespace voma::tests
