// The book's set-up pages in the running frame, reached and used as a user does:
// clicks and typing only.
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

class BookWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  QQuickItem* find(const QString& name, int waitMs = 2000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, waitMs);
    return found;
  }
  void click(QQuickItem* item, const char* what = "") {
    ASSERT_TRUE(item) << what;
    clickMiddle(view, item, 500);
  }
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&view, c.toLatin1());
    settle(50);
  }

  QQuickView view;
};

TEST_F(BookWindowTest, ANewBooksRatesAndANewCategoryThroughTheWindow) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  std::vector<std::string> keysSeen;
  s.setup().setFxFetcher([&](QString key) -> QCoro::Task<FxFetchOutcome> {
    keysSeen.push_back(key.toStdString());
    co_return FxFetch{{{"USD", 1.0}, {"CNY", 7.1}, {"EUR", 0.9}}, 0, 0};
  });
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  click(find("newBookName"));
  type(QStringLiteral("Home"));
  click(find("createBook"));
  ASSERT_EQ(s.books.size(), 1u);
  const std::string bookId = s.currentBookId;
  settle(2500);  // the created-book notice goes

  // The book's settings, then its rates.
  click(find("railBookName"));
  QQuickItem* card = find(QString::fromStdString("bookChoice-" + bookId));
  ASSERT_TRUE(card);
  click(findVisibleIn(card, "bookSettingsButton"));
  settle(700);
  click(find("openRates"));
  ASSERT_TRUE(find("fxPage"));
  EXPECT_EQ(find("fxModeCardSubtitle")->property("text").toString(), QStringLiteral("Updated Oct 1, 2026"));
  click(find("fxModeCard"));
  click(find("fxModeAutomatic"));
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "fxKeyDialog"); })) << "no key yet: the key dialog first";
  type(QStringLiteral("my-key"));
  click(find("fxKeyConnect"));
  ASSERT_TRUE(settleUntil([&] { return s.fxOf(bookId).useProvider; }));
  EXPECT_EQ(keysSeen.front(), "my-key");
  EXPECT_EQ(find("fxModeCardValue")->property("text").toString(), QStringLiteral("Automatic updates"));
  EXPECT_EQ(find("fxProviderCardValue")->property("text").toString(), QStringLiteral("OK"));
  // Back out of the rates and the settings.
  click(find("appBarLeading-back"), "back");
  click(find("appBarLeading-close"), "close");
  settle(400);

  // A new category from the entry sheet's category picker.
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(find("composePage"));
  settle(300);
  click(find("categoryRow"), "category row");
  click(find("pickAdd"), "add");
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "categoryEditor"); }));
  EXPECT_EQ(find("categoryEditorTitle")->property("text").toString(), QStringLiteral("Add category"));
  type(QStringLiteral("Coffee beans and tea leaves"));
  click(find("categoryIcon_shop"), "icon");
  click(find("saveCategory"), "save");
  settle(300);
  const auto categories = s.categoriesOf(bookId);
  const auto added = std::find_if(categories.begin(), categories.end(),
                                  [](const Category& each) { return each.name == "Coffee beans and tea"; });
  ASSERT_NE(added, categories.end()) << "saved, cut to 20 units";
  EXPECT_EQ(added->icon, "shop");
  EXPECT_EQ(added->color, 0xffc45c4a);
  EXPECT_EQ(added->type, TxType::expense);
  EXPECT_FALSE(isPopupOpen(view, "categoryEditor"));
}

// Opened as the book's settings open them, for the current book; the window and
// the state then go and come back as after a restart of the program.
class BookSettingsRestartTest : public BookPageFixture {
 protected:
  void restart() {
    view.setSource(QUrl());
    settle(100);
    VomaScope::attach(nullptr);
    loadState();
    s().requestBook(bookId);
    ASSERT_TRUE(settleUntil([&] { return s().currentBookId == bookId && s().bookContentsReady(bookId); }));
    VomaScope::attach(&s());
    ASSERT_NO_FATAL_FAILURE(show());
  }
  void addMerchant(const QString& name) {
    click(find("addMerchant"));
    ASSERT_TRUE(popupOpen("merchantDialog"));
    type(find("merchantNameField"), name);
    click(find("saveMerchant"));
    ASSERT_FALSE(isPopupOpen(view, "merchantDialog"));
  }
  std::vector<QString> routeLines(const char* kind) {
    QQuickItem* route = find(QStringLiteral("route_%1").arg(QLatin1String(kind)));
    return route ? textsOf(QStringLiteral("routeStep"), route) : std::vector<QString>{};
  }
};

TEST_F(BookSettingsRestartTest, MerchantsAndApprovalStepsMadeInTheWindowAreKept) {
  ASSERT_NO_FATAL_FAILURE(show());
  openBookPage(QStringLiteral("MerchantsPage.qml"));
  ASSERT_TRUE(find("merchantsPage"));
  ASSERT_NO_FATAL_FAILURE(addMerchant(QStringLiteral("Bakery")));
  ASSERT_NO_FATAL_FAILURE(addMerchant(QStringLiteral("Florist")));
  const std::string florist = s().merchantsOf(bookId).back().id;
  ASSERT_NO_FATAL_FAILURE(swipeLeft(find(QString::fromStdString("merchantRow_" + florist))));
  ASSERT_TRUE(popupOpen("merchantDeleteQuestion"));
  click(answerButton("merchantDeleteQuestion", "confirmButton"));

  openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
  ASSERT_TRUE(find("documentSettingsPage"));
  click(find("editRoute_advance"));
  ASSERT_TRUE(popupOpen("stepEditor"));
  click(find("addStep"));
  click(find("stepChoice_2"));
  click(find("saveSteps"));
  click(answerButton("unsetStepsWarning", "confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return !isPopupOpen(view, "stepEditor"); }));
  const QString owner = QStringLiteral(" · Book owner·") + QString::fromStdString(s().memberLabel(s().me()));
  const std::vector<QString> advance{"Approve" + owner, "Prepare" + owner, "Cashier" + owner};
  EXPECT_EQ(routeLines("advance"), advance);

  ASSERT_NO_FATAL_FAILURE(restart());
  openBookPage(QStringLiteral("MerchantsPage.qml"));
  ASSERT_TRUE(find("merchantsPage"));
  settle(300);
  EXPECT_EQ(textsOf(QStringLiteral("merchantName")), std::vector<QString>{"Bakery"});
  openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
  ASSERT_TRUE(find("documentSettingsPage"));
  EXPECT_EQ(routeLines("advance"), advance);
}

}  // namespace
}  // namespace voma::tests
