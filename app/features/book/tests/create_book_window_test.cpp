// A new book made from the running shell in Russian, as the user clicks and
// types, and a manual rate typed with a decimal comma.
#include <QQmlExpression>
#include <QQuickItem>
#include <QtQml/qqml.h>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <functional>

#include "features/book/tests/book_page_fixture.h"
#include "features/book/tests/wizard_driver.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

// Drives the running shell through its own window: tests find visible items by object name, send
// clicks and keys to them, and then read the result from the AppState. In each test the state is
// loaded and attached to VomaScope before showApp, because the shell is built on it. From there a
// WizardDriver on the same view walks the steps of the new-book page, while the fixture's own
// helpers reach the rail, the drawer and the dialogs. Waiting is explicit, since pages slide and
// books are made over several turns of the event loop.
class CreateBookWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  // Sees visible items only, so a null result also serves as the check that a page, dialog or
  // button is gone.
  QQuickItem* find(const QString& name) { return findVisibleIn(view.contentItem(), name); }
  // True means the item was there and got the click, not that the click had an effect. Callers
  // assert on it, then check what should have changed.
  bool click(const QString& name) {
    QQuickItem* item = find(name);
    if (item) clickMiddle(view, item, 600);
    return item != nullptr;
  }
  QQuickView view;
};

// The book already open is in CNY, so the RUB checked further on can only come from the language,
// not from a copy of the open book's currency.
TEST_F(CreateBookWindowTest, ANewLedgerFromTheShellGetsItsCurrencyAndAManualRate) {
  AppState& s = loadState();
  // Set before the window is shown, so the wizard's presets are made in Russian from the start.
  runToEnd(s.profile().setLocaleOverride(std::string("ru")));
  NewBookOptions home;
  home.name = "Дом";
  home.baseCurrency = "CNY";
  runToEnd(s.catalog().addBook(home));
  s.catalog().takeBookFeedback();
  VomaScope::attach(&s);
  // A fatal assertion inside a helper returns from that helper only; this wrapper makes it end the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));

  ASSERT_TRUE(click("railBookName"));
  ASSERT_TRUE(click("drawerNewBook")) << "the drawer offers a new ledger";
  WizardDriver wizard(view);
  QQuickItem* currency = nullptr;
  // The argument is the step being left: next(0) leaves the first step, and after next(1) the
  // button "wizard-next-2" is on screen.
  ASSERT_TRUE(wizard.next(0));
  currency = wizard.find("wizardCurrencyLabel");
  ASSERT_TRUE(currency);
  EXPECT_TRUE(currency->property("text").toString().contains("RUB")) << "the base currency follows the language";
  EXPECT_EQ(wizard.find("wizardName")->property("text").toString(), QString::fromUtf8("Повседневная"));
  ASSERT_TRUE(wizard.next(1));

  // A level-2 category of its own, named and given an icon in the category editor.
  ASSERT_TRUE(wizard.find("wizard-next-2")) << "the category step is shown";
  QQuickItem* page = find("createBookPage");
  ASSERT_TRUE(page);
  QObject* wizardModel = page->findChild<QObject*>(QStringLiteral("createBookWizard"));
  ASSERT_TRUE(wizardModel);
  // Takes whatever expense parent comes first; its id completes the chip's object name and its
  // name is compared once the book exists. On an empty list value(0) gives an empty map, and the
  // click below then finds no chip.
  const QVariantMap dining = wizardModel->property("expenseParents").toList().value(0).toMap();
  ASSERT_TRUE(wizard.click("wizardAddChild-" + dining.value("id").toString()));
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "categoryEditor"); })) << "the chip opens the category editor";
  ASSERT_TRUE(wizard.typeInto("categoryNameField", QString::fromUtf8("Аквариум")));
  ASSERT_TRUE(wizard.click("categoryIcon_pet"));
  ASSERT_TRUE(wizard.click("saveCategory"));
  EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, "categoryEditor"); }));

  // An account of its own through the account form, which stores nothing until the book is made.
  ASSERT_TRUE(wizard.next(2));
  ASSERT_TRUE(wizard.click("wizard-add-account"));
  ASSERT_TRUE(settleUntil([&] { return find("account-type-debit") != nullptr; })) << "the account types";
  ASSERT_TRUE(wizard.click("account-type-debit"));
  ASSERT_TRUE(settleUntil([&] { return find("account-name") != nullptr; })) << "the account form";
  ASSERT_TRUE(wizard.typeInto("account-name", QString::fromUtf8("Сбер")));
  ASSERT_TRUE(wizard.typeInto("account-opening", "1234.5"));
  ASSERT_TRUE(wizard.click("saveAccount"));
  // The form slides away over the step; a click meant for the step waits for it to go.
  ASSERT_TRUE(settleUntil([&] { return !find("accountEditPage") && !find("accountTypePage"); }));
  ASSERT_TRUE(settleUntil([&] { return find("wizard-account-group-debit") != nullptr; })) << "back on the account step";
  EXPECT_EQ(s.books.size(), 1u) << "nothing is made before the last step";
  // The edit button's object name ends in the draft's index, so the index is looked up in the
  // model by account name instead of being assumed from the row's place on screen.
  QString ownIndex;
  for (const QVariant& group : wizardModel->property("accountGroups").toList()) {
    for (const QVariant& row : group.toMap().value("rows").toList()) {
      if (row.toMap().value("name") == QString::fromUtf8("Сбер")) ownIndex = row.toMap().value("index").toString();
    }
  }
  ASSERT_FALSE(ownIndex.isEmpty());
  ASSERT_TRUE(wizard.click("wizardAccountEdit-" + ownIndex));
  ASSERT_TRUE(settleUntil([&] { return find("account-name") != nullptr; })) << "the form on the draft";
  settle(600);  // the form has slid in
  EXPECT_EQ(find("account-name")->property("text").toString(), QString::fromUtf8("Сбер"));
  // Typed as 1234.5 and shown with two decimals, so the field is filled from the stored amount and
  // not from the old keystrokes.
  EXPECT_EQ(find("account-opening")->property("text").toString(), "1234.50");
  ASSERT_TRUE(wizard.typeInto("account-opening", "2000"));
  ASSERT_TRUE(wizard.click("saveAccount"));
  ASSERT_TRUE(settleUntil([&] { return !find("accountEditPage"); }));
  settle(600);
  ASSERT_TRUE(wizard.click("wizard-add-account"));
  ASSERT_TRUE(settleUntil([&] { return find("account-type-debit") != nullptr; }));
  ASSERT_TRUE(wizard.click("account-type-debit"));
  ASSERT_TRUE(settleUntil([&] { return find("account-name") != nullptr; }));
  ASSERT_TRUE(wizard.typeInto("account-name", QString::fromUtf8("Сбер")));
  ASSERT_TRUE(wizard.click("saveAccount"));
  // A successful save closes the form, as it did above, so the name field still being there is the
  // sign of the refusal. The count of accounts with this name at the end confirms that nothing was
  // added.
  EXPECT_TRUE(find("account-name")) << "a second draft of the same name and type is refused";
  QQuickItem* form = find("accountEditPage");
  ASSERT_TRUE(form);
  // The refused form has to be closed without saving. The expression runs in the form's own QML
  // context, where PageNav and page resolve; its result is not looked at, because the wait below
  // fails if the page stays.
  QQmlExpression closeForm(qmlContext(form), form, QStringLiteral("PageNav.closePage(page)"));
  closeForm.evaluate();
  settle(400);
  QQuickItem* types = find("accountTypePage");
  // The type page may still lie under the form or may have gone with it; both cases lead to the
  // same wait.
  if (types) {
    QQmlExpression closeTypes(qmlContext(types), types, QStringLiteral("PageNav.closePage(page)"));
    closeTypes.evaluate();
    settle(400);
  }
  ASSERT_TRUE(settleUntil([&] { return !find("accountTypePage") && !find("accountEditPage"); }));
  settle(600);  // the panel has slid away
  ASSERT_TRUE(wizard.next(3));
  ASSERT_TRUE(wizard.find("wizardPlace-local"));
  ASSERT_TRUE(wizard.next(4));
  // The book is not there as soon as the click returns, so the test waits for the second one
  // beside the setup's book before it reads any of it.
  ASSERT_TRUE(settleUntil([&] { return s.books.size() == 2; }));
  const Book made = s.books[1];
  EXPECT_EQ(made.name, "Повседневная");
  EXPECT_EQ(made.baseCurrency, "RUB");
  EXPECT_EQ(s.currentBookId, made.id) << "the new book is the open one";
  EXPECT_EQ(s.accountsOf(made.id).front().name, "Наличные");
  EXPECT_EQ(s.accountsOf(made.id).front().currency, "RUB");
  // Kept in a local so that begin, end and the iterator found below all belong to one container
  // that outlives them.
  const std::vector<Account> accounts = s.accountsOf(made.id);
  const auto own = std::find_if(accounts.begin(), accounts.end(), [](const Account& each) { return each.name == "Сбер"; });
  ASSERT_NE(own, accounts.end()) << "the account made in the form is in the book";
  EXPECT_EQ(own->type, AccountType::debit);
  // The edited 2000 in whole units is 200000 in cents; the first value, 1234.5, would have been
  // 123450.
  EXPECT_EQ(own->openingCents, 200000) << "as edited";
  EXPECT_EQ(own->currency, "RUB");
  EXPECT_EQ(std::count_if(accounts.begin(), accounts.end(), [](const Account& each) { return each.name == "Сбер"; }), 1);
  // The state's categories are in one list for all books, so the book id is part of the match.
  const auto pets = std::find_if(s.categories.begin(), s.categories.end(), [&](const Category& each) {
    return each.bookId == made.id && each.name == "Аквариум";
  });
  ASSERT_NE(pets, s.categories.end()) << "the category made in the editor is in the book";
  EXPECT_EQ(pets->icon, "pet");
  // The parent is reached through the stored parentId and compared by name, so the test does not
  // depend on the wizard's draft id being kept in the book.
  const auto parent = std::find_if(s.categories.begin(), s.categories.end(), [&](const Category& each) {
    return each.bookId == made.id && each.id == pets->parentId;
  });
  ASSERT_NE(parent, s.categories.end());
  EXPECT_EQ(QString::fromStdString(parent->name), dining.value("name").toString()) << "under the card it was added to";
  settle(600);
  EXPECT_EQ(find("createBookPage"), nullptr) << "the wizard closed";

  // The book's settings, its base currency: rates against the base, and USD's typed by hand.
  ASSERT_TRUE(settleUntilNoNotices(view)) << "the new book's notice leaves the rail";
  ASSERT_TRUE(click("railBookName"));
  QQuickItem* card = find(QString::fromStdString("bookChoice-" + made.id));
  ASSERT_TRUE(card);
  // Searched inside this book's card: two books are listed now, and a search of the whole window
  // could return the other one's button.
  QQuickItem* settings = findVisibleIn(card, "bookSettingsButton");
  ASSERT_TRUE(settings);
  clickMiddle(view, settings, 600);
  ASSERT_TRUE(click("settingsTile_baseCurrency"));
  ASSERT_TRUE(wizard.typeInto("currencySearch", "usd"));
  settle(200);
  QQuickItem* usd = find("currency-USD");
  ASSERT_TRUE(usd);
  QQuickItem* rate = findVisibleIn(usd, "currencyRateButton");
  ASSERT_TRUE(rate) << "a manager's rates are buttons";
  clickMiddle(view, rate, 400);
  ASSERT_TRUE(find("rateField")) << "the rate dialog opened";
  // A decimal comma is read like a point, so 0,138 becomes 0.138000. The line below the field puts
  // the typed currency first: one USD is worth that many RUB.
  ASSERT_TRUE(wizard.typeInto("rateField", "0,138"));
  EXPECT_EQ(find("rateStored")->property("text").toString(), "1 USD = 0.138000 RUB") << "which way the rate goes";
  // Half a number is not an amount yet, so an ellipsis stands in its place and not a zero or the
  // previous 0.138000.
  ASSERT_TRUE(wizard.typeInto("rateField", "0,"));
  EXPECT_EQ(find("rateStored")->property("text").toString(), QString::fromUtf8("1 USD = … RUB"));
  // Beyond the range of a double, which ends near 1.8e308. The text stays as typed, the fault is
  // shown and saving is off, so no infinite rate can be stored.
  ASSERT_TRUE(wizard.typeInto("rateField", "1e999"));
  EXPECT_EQ(find("rateField")->property("text").toString(), "1e999") << "no key is dropped to make another number";
  ASSERT_TRUE(find("rateFault"));
  EXPECT_EQ(find("rateFault")->property("text").toString(),
            QString::fromUtf8("Не удалось прочитать число: используйте цифры и одну точку или запятую"));
  EXPECT_FALSE(find("rateSave")->isEnabled());
  // typeInto replaces what the field holds, so this is 1,5 alone and the fault from the previous
  // entry has to disappear.
  ASSERT_TRUE(wizard.typeInto("rateField", "1,5"));
  EXPECT_EQ(find("rateFault"), nullptr);
  EXPECT_EQ(find("rateStored")->property("text").toString(), "1 USD = 1.500000 RUB") << "the stored value shows before saving";
  // The button to remove a rate appears only when a manual one is stored; after the save below it
  // is there to be clicked.
  EXPECT_EQ(find("rateClear"), nullptr) << "no manual rate to remove yet";
  ASSERT_TRUE(click("rateSave"));
  // A copy taken after the save. Once the rate is cleared, the last check asks the state again and
  // does not look at this one.
  const BookFx fx = s.fxOf(made.id);
  ASSERT_TRUE(fx.isManual("USD"));
  const auto quote = fxQuote("USD", "RUB", fx);
  ASSERT_TRUE(quote);
  EXPECT_NEAR(*quote, 1.5, 1e-9);
  // The tile is looked up again because saving may rebuild the rows, and the pointers found before
  // the dialog could then be left dangling.
  EXPECT_TRUE(findVisibleIn(find("currency-USD"), "currencyRate")->property("text").toString().contains("1.500000"));

  clickMiddle(view, findVisibleIn(find("currency-USD"), "currencyRateButton"), 400);
  ASSERT_TRUE(click("rateClear")) << "a manual rate can go back to the automatic one";
  EXPECT_FALSE(s.fxOf(made.id).isManual("USD"));
}

TEST_F(CreateBookWindowTest, ThePlaceStepScansACloudToAdd) {
  AppState& s = loadState();
  NewBookOptions home;
  home.name = "Home";
  home.baseCurrency = "CNY";
  runToEnd(s.catalog().addBook(home));
  s.catalog().takeBookFeedback();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  ASSERT_TRUE(click("railBookName"));
  ASSERT_TRUE(click("drawerNewBook"));
  WizardDriver wizard(view);
  ASSERT_TRUE(wizard.toPlaceStep());
  // Only the opening of the page is checked; no cloud is found or chosen here.
  ASSERT_TRUE(wizard.click("wizardPlace-scan"));
  EXPECT_TRUE(settleUntil([&] { return find("cloudScanPage") != nullptr; })) << "the scan page opened over the wizard";
}

// The accounts of a book not made yet name their merchants from the wizard's own
// list: the first account adds one, the second picks it (found by pinyin), and the
// book is made with one merchant for both.
TEST_F(CreateBookWindowTest, TheWizardsSecondAccountPicksTheMerchantTheFirstAdded) {
  // No book is added first, so the wizard is on screen as soon as the shell is shown and nothing
  // has to be clicked to reach it.
  AppState& s = loadState();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  WizardDriver wizard(view);
  // The && stops at the first step that does not move on, so no later button is tried from the
  // wrong step.
  ASSERT_TRUE(wizard.next(0) && wizard.next(1) && wizard.next(2));
  // From the account step to the merchant list of a new account of the given type. ASSERT macros
  // return without a value, so these lambdas return void and their callers wrap them to stop the
  // test too.
  const auto merchantPicker = [&](const char* type) {
    ASSERT_TRUE(wizard.click("wizard-add-account"));
    ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("account-type-%1").arg(type)) != nullptr; }));
    ASSERT_TRUE(wizard.click(QStringLiteral("account-type-%1").arg(type)));
    ASSERT_TRUE(settleUntil([&] { return find("merchantRow") != nullptr; })) << type;
    ASSERT_TRUE(wizard.click("merchantRow"));
    ASSERT_TRUE(settleUntil([&] { return find("merchantPickPage") != nullptr; })) << type << ": the list, not a prompt";
    settle(300);
  };
  const auto saveAccount = [&] {
    ASSERT_TRUE(settleUntil([&] { return find("merchantPickPage") == nullptr; }));
    settle(300);
    // The first account's merchant is typed with a space on each side, and the row shows it
    // without them.
    EXPECT_EQ(find("merchantRow")->property("value").toString(), QString::fromUtf8("美团"));
    ASSERT_TRUE(wizard.click("saveAccount"));
    ASSERT_TRUE(settleUntil([&] { return !find("accountEditPage") && !find("accountTypePage"); }));
  };

  ASSERT_NO_FATAL_FAILURE(merchantPicker("platform"));
  EXPECT_TRUE(find("merchantPickEmpty")) << "no draft names a merchant yet";
  ASSERT_TRUE(wizard.click("merchantPickAdd"));
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "namePrompt"); }));
  ASSERT_TRUE(wizard.typeInto("namePromptField", QString::fromUtf8(" 美团 ")));
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_NO_FATAL_FAILURE(saveAccount());

  ASSERT_NO_FATAL_FAILURE(merchantPicker("liability"));
  ASSERT_TRUE(wizard.click("merchantPickSearch"));
  // The keys go to the window and reach the search field through focus, which the click above gave
  // it. They are the initials of the two syllables, mei and tuan.
  for (const char c : {'m', 't'}) QTest::keyClick(&view, c);
  settle(200);
  std::vector<QQuickItem*> cards;
  // Collects each visible card where find would return just one, so that exactly one match can be
  // proved. The underscore in the prefix leaves out merchantPickPage, merchantPickAdd and
  // merchantPickSearch, and a hidden item ends the descent into its children. A std::function is
  // used because the lambda calls itself.
  std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
    if (!at || !at->isVisible()) return;
    if (at->objectName().startsWith(QStringLiteral("merchantPick_"))) cards.push_back(at);
    for (QQuickItem* child : at->childItems()) collect(child);
  };
  collect(view.contentItem());
  ASSERT_EQ(cards.size(), 1u) << "the merchant the first account added, found by its pinyin initials";
  clickMiddle(view, cards.front(), 400);
  ASSERT_NO_FATAL_FAILURE(saveAccount());

  ASSERT_TRUE(wizard.next(3) && wizard.next(4));
  ASSERT_TRUE(settleUntil([&] { return s.books.size() == 1; }));
  const std::vector<Merchant> merchants = s.merchantsOf(s.books.front().id);
  ASSERT_EQ(merchants.size(), 1u);
  EXPECT_EQ(merchants[0].name, "美团");
  int linked = 0;
  // Each comparison adds 0 or 1, so the sum is the number of linked accounts: the platform one and
  // the liability one, with none of the presets among them.
  for (const Account& account : s.accountsOf(s.books.front().id)) linked += account.merchantId == merchants[0].id;
  EXPECT_EQ(linked, 2);
}

}  // namespace
}  // namespace voma::tests
