// What the money controls show: sign, colour, code and the approximate line.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

namespace voma {
namespace {

// Builds money controls from short QML snippets and checks the texts and colours a user would see,
// without opening a window. Each test passes a snippet to make, then reads the item tree through
// shownTexts or colorOfText, which both rely on collect to leave out hidden parts. The items are
// locals of the test body and the engine is a fixture member, so the items are destroyed before
// the engine they came from.
class MoneyTextView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static rather than locals. The check below matters because a process may hold only one
    // application object.
    static int argc = 1;
    static char name[] = "money_text_view_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  void SetUp() override { engine.addImportPath(QStringLiteral("qrc:/")); }

  // Compiles the snippet and hands the created item to the caller. A snippet that fails to
  // compile, or whose root is not an item, records a failure and returns null without ending the
  // test, so callers assert on the result before using it.
  std::unique_ptr<QQuickItem> make(const QByteArray& body) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Voma\n" + body, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    return item;
  }

  // The visible, non-transparent texts of an item tree, in tree order.
  static void collect(QQuickItem* item, QList<QQuickItem*>& texts) {
    // Returning here skips the children too, so a text inside a hidden or fully transparent parent
    // does not count as shown.
    if (!item->isVisible() || item->opacity() == 0) return;
    // The class is matched by name because QQuickText is not in Qt's public headers; types derived
    // from it match as well.
    if (item->inherits("QQuickText")) texts << item;
    for (QQuickItem* child : item->childItems()) collect(child, texts);
  }
  static QStringList shownTexts(QQuickItem* root) {
    QList<QQuickItem*> texts;
    collect(root, texts);
    QStringList shown;
    for (QQuickItem* text : texts) shown << text->property("text").toString();
    return shown;
  }
  static QColor colorOfText(QQuickItem* root, const QString& text) {
    QList<QQuickItem*> texts;
    collect(root, texts);
    for (QQuickItem* item : texts) {
      if (item->property("text").toString() == text) return item->property("color").value<QColor>();
    }
    // An invalid QColor, whose rgba() is opaque black, so a missing text fails the colour
    // comparisons in these tests.
    return {};
  }

  QQmlEngine engine;
};

TEST_F(MoneyTextView, SignedAmountsTakeSignAndColour) {
  auto zero = make("MoneyText { cents: 0; signed: true; locale: 'en' }");
  ASSERT_TRUE(zero);
  EXPECT_EQ(shownTexts(zero.get()), QStringList{"0.00"});
  EXPECT_EQ(colorOfText(zero.get(), "0.00").rgba(), 0xFF1C1C1Cu);  // the light ink

  // A positive amount gains a plus sign and its own colour; the values compared are in 0xAARRGGBB
  // order.
  auto income = make("MoneyText { cents: 1250; signed: true; locale: 'en' }");
  EXPECT_EQ(shownTexts(income.get()), QStringList{"+12.50"});
  EXPECT_EQ(colorOfText(income.get(), "+12.50").rgba(), 0xFFB84B50u);

  auto expense = make("MoneyText { cents: -1250; signed: true; withCode: true; currency: 'USD'; locale: 'en' }");
  EXPECT_EQ(shownTexts(expense.get()), QStringList{"-USD 12.50"});
  EXPECT_EQ(colorOfText(expense.get(), "-USD 12.50").rgba(), 0xFF4BB8B2u);

  // A colour set by the user of the control wins over the one chosen by sign, while the plus sign
  // stays.
  auto given = make("MoneyText { cents: 1250; signed: true; color: '#ff123456'; locale: 'en' }");
  EXPECT_EQ(colorOfText(given.get(), "+12.50").rgba(), 0xFF123456u);
}

TEST_F(MoneyTextView, DecimalsComeFromTheCurrency) {
  auto bitcoin = make("MoneyText { cents: 123456789; currency: 'BTC'; locale: 'en' }");
  ASSERT_TRUE(bitcoin);
  EXPECT_EQ(shownTexts(bitcoin.get()), QStringList{"1.23456789"});
  // The lower-case code must still be read with eight decimals; with two, the same amount would be
  // 2,500,000.00.
  auto ether = make("MoneyText { cents: 250000000; currency: 'eth'; locale: 'en' }");
  EXPECT_EQ(shownTexts(ether.get()), QStringList{"2.50"}) << "trailing zeros beyond two are dropped";
  // Every world currency keeps two decimals in the books, the yen included.
  auto yen = make("MoneyText { cents: 1250; currency: 'JPY'; locale: 'en' }");
  EXPECT_EQ(shownTexts(yen.get()), QStringList{"12.50"});
}

TEST_F(MoneyTextView, ZeroFollowsTheThemesInk) {
  // The theme is switched in onCompleted, after the colour was first worked out, so the test
  // passes only if the colour follows the theme afterwards.
  auto zero = make("MoneyText { cents: 0; signed: true; locale: 'en'; Component.onCompleted: VomaColors.dark = true }");
  ASSERT_TRUE(zero);
  EXPECT_EQ(colorOfText(zero.get(), "0.00").rgba(), 0xFFF3EDE0u);  // the dark ink
}

TEST_F(MoneyTextView, BalanceInTheBaseCurrencyShowsNoCodeAndNoSecondLine) {
  // An approximate amount is given here on purpose: it must stay hidden when both currencies are
  // the same.
  auto base = make("AccountBalanceText { cents: 52000; currency: 'CNY'; baseCurrency: 'CNY'; "
                   "approxBaseCents: 52000; locale: 'en' }");
  ASSERT_TRUE(base);
  EXPECT_EQ(shownTexts(base.get()), QStringList{"520.00"});

  // The code is a text of its own before the number, and 376480 becomes the approximate line in
  // the base currency, with Russian separators.
  auto foreign = make("AccountBalanceText { cents: 52000; currency: 'USD'; baseCurrency: 'CNY'; "
                      "approxBaseCents: 376480; locale: 'ru' }");
  EXPECT_EQ(shownTexts(foreign.get()),
            (QStringList{"USD", "520,00", QStringLiteral("≈ CNY 3\u00A0764,80")}));

  // Without approxBaseCents the second line is left out, even though the currencies differ.
  auto noApprox = make("AccountBalanceText { cents: 52000; currency: 'USD'; baseCurrency: 'CNY'; locale: 'en' }");
  EXPECT_EQ(shownTexts(noApprox.get()), (QStringList{"USD", "520.00"}));
}

}  // namespace
}  // namespace voma
