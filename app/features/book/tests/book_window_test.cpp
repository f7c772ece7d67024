// The book's set-up pages in the running frame, reached and used as a user does:
// clicks and typing only.
#include "features/book/tests/book_page_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"

namespace voma::tests {
namespace {

// Drives the whole application window. createBookAndOpenSettings first stores the book in the
// state and only then shows the window, so the window starts with a book to display. From there
// the tests move by find, click and type, and compare what the window shows with what AppState
// holds. The items belong to the view: a pointer from find is good only while its page lives, so
// look an item up again after navigating.
class BookWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  // Looks again and again until a visible item of that name turns up or waitMs runs out, and then
  // returns null. Pages and dialogs appear with a delay, so a single look would fail at random. A
  // wait of 0 suits a check that something is absent.
  QQuickItem* find(const QString& name, int waitMs = 2000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, waitMs);
    return found;
  }
  // A null item is reported with the text in what, but the assertion leaves only click itself: the
  // calling test goes on to its next line.
  void click(QQuickItem* item, const char* what = "") {
    ASSERT_TRUE(item) << what;
    clickMiddle(view, item, 500);
  }
  // The keys go to the window, not to an item, so whatever has the focus receives them; a field
  // must be focused first. toLatin1 limits the text to Latin-1 characters.
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&view, c.toLatin1());
    settle(50);
  }

  // The book "Home" with a cash account and the group "Daily" of "Dining" and "Transit", then the
  // window, and the book's settings opened from the drawer.
  void createBookAndOpenSettings(AppState& s) {
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    // A category without a parent becomes a group, one with a parent a level-2 category. The type
    // is left at its default, and the later search for an expense group relies on that default.
    const auto category = [](const char* id, const char* name, std::optional<std::string> parent) {
      Category made;
      made.id = id;
      made.name = name;
      made.isParent = !parent;
      made.parentId = std::move(parent);
      return made;
    };
    options.categories = {category("c-daily", "Daily", std::nullopt), category("c-dining", "Dining", "c-daily"),
                          category("c-transit", "Transit", "c-daily")};
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(s.catalog().addBook(std::move(options)));
    s.catalog().takeBookFeedback();
    // The tests read the book through currentBookId or books.front(), which mean the same book
    // only while there is just one.
    ASSERT_EQ(s.books.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(showApp(view));
    click(find("railBookName"));
    QQuickItem* card = find(QString::fromStdString("bookChoice-" + s.currentBookId));
    ASSERT_TRUE(card);
    // Searched for inside the card, so the button pressed is the one of this book. findVisibleIn
    // is used without a wait here, which is why the card has to be found first.
    click(findVisibleIn(card, "bookSettingsButton"));
    ASSERT_TRUE(find("bookSettingsPage"));
    settle(300);
  }

  QQuickView view;
};

TEST_F(BookWindowTest, ANewBooksRatesAndANewCategoryThroughTheWindow) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  std::vector<std::string> keysSeen;
  // Stands in for the rate service: it notes the key it was called with and answers at once with
  // fixed rates, so the test needs no network. It must be in place before the key is entered.
  s.setup().setFxFetcher([&](QString key) -> QCoro::Task<FxFetchOutcome> {
    keysSeen.push_back(key.toStdString());
    co_return FxFetch{{{"USD", 1.0}, {"CNY", 7.1}, {"EUR", 0.9}}, 0, 0};
  });
  // The book's settings, then its rates.
  ASSERT_NO_FATAL_FAILURE(createBookAndOpenSettings(s));
  const std::string bookId = s.currentBookId;
  // Looks without waiting: the settings page is already up, so the tile would be there by now if
  // it existed.
  ASSERT_FALSE(find("settingsTile_rates", 0)) << "the rates are reached from the base currency";
  click(find("settingsTile_baseCurrency"));
  ASSERT_TRUE(find("currencyPickPage"));
  click(find("currencyRateAction"), "Rate");
  ASSERT_TRUE(find("fxPage"));
  EXPECT_EQ(find("fxModeCardSubtitle")->property("text").toString(), QStringLiteral("Updated Oct 1, 2026"));
  click(find("fxModeCard"));
  click(find("fxModeAutomatic"));
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "fxKeyDialog"); })) << "no key yet: the key dialog first";
  // No field is clicked before typing, so this also needs the dialog to give its key field the
  // focus when it opens. Typed before the dialog is up, the key would land elsewhere.
  type(QStringLiteral("my-key"));
  click(find("fxKeyConnect"));
  // Connecting runs asynchronously. The wait has to come before keysSeen.front(), which needs at
  // least one recorded key.
  ASSERT_TRUE(settleUntil([&] { return s.fxOf(bookId).useProvider; }));
  EXPECT_EQ(keysSeen.front(), "my-key");
  EXPECT_EQ(find("fxModeCardValue")->property("text").toString(), QStringLiteral("Automatic updates"));
  EXPECT_EQ(find("fxProviderCardValue")->property("text").toString(), QStringLiteral("OK"));
  // Back out of the rates, the currency picker and the settings.
  click(find("appBarLeading-back"), "back");
  ASSERT_TRUE(find("currencyPickPage"));
  click(find("appBarLeading-back"), "back");
  // The settings page is left by a close button where the two pages above it had a back button;
  // the object name tells them apart.
  click(find("appBarLeading-close"), "close");
  // Gives the settings time to leave before Ctrl+N is sent to the window.
  settle(400);

  // A new category from the entry sheet's category picker: the categories page,
  // managing, where it is made under a group and can be managed from then on.
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(find("composePage"));
  settle(300);
  click(find("categoryRow"), "category row");
  click(find("pickAdd"), "add");
  ASSERT_TRUE(find("categoriesPage")) << "the categories page over the sheet";
  QQuickItem* daily = find("group_c-daily");
  ASSERT_TRUE(daily);
  EXPECT_TRUE(findVisibleIn(daily, "renameGroup")) << "opened managing";
  click(findVisibleIn(daily, "addChild"), "level-2 category");
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "categoryEditor"); }));
  EXPECT_EQ(find("categoryEditorTitle")->property("text").toString(), QStringLiteral("Add level-2 category"));
  // 27 characters are typed, and the limit is 20 units: "Coffee beans and tea" is exactly 20, so
  // the space and "leaves" are dropped.
  type(QStringLiteral("Coffee beans and tea leaves"));
  click(find("categoryIcon_shop"), "icon");
  click(find("saveCategory"), "save");
  settle(300);
  // Kept in a local because the iterator added points into it and is read until the end of the
  // checks.
  const auto categories = s.categoriesOf(bookId);
  const auto added = std::find_if(categories.begin(), categories.end(),
                                  [](const Category& each) { return each.name == "Coffee beans and tea"; });
  ASSERT_NE(added, categories.end()) << "saved, cut to 20 units";
  EXPECT_EQ(added->icon, "shop");
  EXPECT_EQ(added->type, TxType::expense);
  EXPECT_FALSE(added->isParent);
  EXPECT_EQ(added->parentId, "c-daily") << "a place in the tree";
  EXPECT_FALSE(isPopupOpen(view, "categoryEditor"));
  EXPECT_TRUE(find(QString::fromStdString("child_" + added->id))) << "listed on the page";
  // The page may offer either leading button. Close is tried for half a second, then back, so the
  // test does not depend on which one is shown.
  QQuickItem* leave = find("appBarLeading-close", 500);
  click(leave ? leave : find("appBarLeading-back"), "back to the sheet");
  settle(400);
  EXPECT_FALSE(isPopupOpen(view, "categoriesSheet"));
  EXPECT_TRUE(find("composePage"));
}

// Opened as the book's settings open them, for the current book; the window and
// the state then go and come back as after a restart of the program.
class BookSettingsRestartTest : public BookPageFixture {
 protected:
  // The order matters. The page is unloaded first, so that no item is bound to the state while it
  // is replaced; then the scope is detached and the state loaded from storage. The window comes
  // back only when the book's contents are ready. Items found before the restart are gone
  // afterwards, and s() has to be called again instead of keeping a reference.
  void restart() {
    view.setSource(QUrl());
    settle(100);
    VomaScope::attach(nullptr);
    loadState();
    s().opening().requestBook(bookId);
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
  // Reads the steps only inside the route of this kind, in the order textsOf gives them. A route
  // that is not shown yields an empty list, so the comparison in the test fails instead of using a
  // null item.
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
  // Florist was added second, so it is the last in the list. Its id is needed because the rows are
  // named by id, not by merchant name.
  const std::string florist = s().merchantsOf(bookId).back().id;
  ASSERT_NO_FATAL_FAILURE(swipeLeft(find(QString::fromStdString("merchantRow_" + florist))));
  ASSERT_TRUE(popupOpen("merchantDeleteQuestion"));
  // The deletion is not checked here; the list read after the restart shows whether it was carried
  // out and stored.
  click(answerButton("merchantDeleteQuestion", "confirmButton"));

  openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
  ASSERT_TRUE(find("documentSettingsPage"));
  click(find("editRoute_advance"));
  ASSERT_TRUE(popupOpen("stepEditor"));
  click(find("addStep"));
  click(find("stepChoice_2"));
  click(find("saveSteps"));
  // Saving does not close the editor by itself: a warning about unset steps comes up and has to be
  // confirmed, and only then is the editor expected to go.
  click(answerButton("unsetStepsWarning", "confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return !isPopupOpen(view, "stepEditor"); }));
  // The name is taken from the state, so the expected lines hold whatever the current member is
  // called. Every step is expected to end with this same label.
  const QString owner = QStringLiteral(" · Book owner·") + QString::fromStdString(s().members().memberLabel(s().members().me()));
  const std::vector<QString> advance{"Approve" + owner, "Prepare" + owner, "Cashier" + owner};
  EXPECT_EQ(routeLines("advance"), advance);

  ASSERT_NO_FATAL_FAILURE(restart());
  openBookPage(QStringLiteral("MerchantsPage.qml"));
  ASSERT_TRUE(find("merchantsPage"));
  settle(300);
  // Shows two stored changes at once: Bakery was kept, and Florist did not come back.
  EXPECT_EQ(textsOf(QStringLiteral("merchantName")), std::vector<QString>{"Bakery"});
  openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
  ASSERT_TRUE(find("documentSettingsPage"));
  EXPECT_EQ(routeLines("advance"), advance);
}

// The hub and the categories page as a user goes through them, then a restart.
TEST_F(BookWindowTest, ARenameANewCategoryAndAReorderLastAcrossARestart) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(createBookAndOpenSettings(s));
  const std::string bookId = s.currentBookId;
  click(find("settingsNameText"), "name");
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "namePrompt"); }));
  // Selects the old name so that typing replaces it; otherwise "Family" would be added to "Home".
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  type(QStringLiteral("Family"));
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_TRUE(settleUntil([&] { return s.books.front().name == "Family"; }));
  EXPECT_EQ(find("settingsNameText")->property("text").toString(), QStringLiteral("Family"));

  // The first expense group with two level-2 categories at least.
  std::string groupId;
  std::vector<std::string> children;
  for (const Category& group : s.categoriesOf(bookId)) {
    if (!group.isParent || group.type != TxType::expense) continue;
    // Emptied for each group, or the children of a group passed over would count towards the next
    // one. After the loop it holds the ids of the chosen group, in the book's order.
    children.clear();
    for (const Category& each : s.categoriesOf(bookId))
      if (each.parentId == group.id && !each.isParent) children.push_back(each.id);
    if (children.size() >= 2) {
      groupId = group.id;
      break;
    }
  }
  ASSERT_FALSE(groupId.empty());
  // Returns names in the order the state gives them. The state is a parameter so that the same
  // reading serves before and after the restart.
  const auto childrenOf = [&](AppState& state) {
    std::vector<std::string> ids;
    for (const Category& each : state.categoriesOf(bookId))
      if (each.parentId == groupId && !each.isParent) ids.push_back(each.name);
    return ids;
  };

  click(find("settingsTile_category"), "category tile");
  ASSERT_TRUE(find("categoriesPage"));
  click(find("manageCategories"), "manage");
  QQuickItem* group = find(QString::fromStdString("group_" + groupId));
  ASSERT_TRUE(group);
  click(findVisibleIn(group, "addChild"), "add a level-2 category");
  ASSERT_TRUE(settleUntil([&] { return isPopupOpen(view, "categoryEditor"); }));
  type(QStringLiteral("Tea"));
  click(find("saveCategory"), "save");
  // A new level-2 category is expected at the end of its group, which the drag below counts on.
  ASSERT_TRUE(settleUntil([&] { return childrenOf(s).back() == "Tea"; }));

  // The first row dragged by its handle below the second.
  std::vector<std::string> expected = childrenOf(s);
  // Rotating the first two elements by one swaps them and leaves the rest: Dining, Transit, Tea
  // becomes Transit, Dining, Tea.
  std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 2);
  QQuickItem* handle = find(QString::fromStdString("dragHandle_" + children.front()));
  ASSERT_TRUE(handle);
  const QPoint from = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, from);
  // The pointer goes down in 13 steps of 4 pixels, 52 in all, which is also where the button is
  // released. Small moves with pauses let the page follow the drag as it would a hand; one jump
  // might not be taken as a drag.
  for (int step = 1; step <= 13; ++step) {
    QTest::mouseMove(&view, from + QPoint(0, 4 * step));
    settle(20);
  }
  QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(0, 52));
  ASSERT_TRUE(settleUntil([&] { return childrenOf(s) == expected; }, 2000));

  // The program starts again on what was stored.
  view.setSource({});
  // Detached before loadState replaces the state the scope points to. From here on only again is
  // read.
  VomaScope::attach(nullptr);
  AppState& again = loadState();
  ASSERT_EQ(again.books.size(), 1u);
  EXPECT_EQ(again.books.front().name, "Family");
  again.opening().finishOpeningBook();
  // The list of books is there at once, but the categories can be compared only when the book's
  // contents have been loaded.
  ASSERT_TRUE(settleUntil([&] { return again.bookContentsReady(bookId); }));
  EXPECT_EQ(childrenOf(again), expected);
}

}  // namespace
}  // namespace voma::tests
