// The home board over a real state: the cards carry the open book's figures, the
// add sheet marks cards already on the list, and the card list changes persist.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "domain/common/clock.h"
#include "features/home/home_board.h"
#include "features/home/tests/item_search.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/book_config_fixture.h"
#include "state/figures/book_figures.h"

namespace voma::tests {
namespace {

using HomeBoardTest = RealWindowFixture<BookConfigFixture>;

// Returns the first card of the type. Without one the map is empty, so a lookup in it gives an
// empty value and the caller's expectation fails instead of reading a missing card.
QVariantMap cardOf(const HomeBoard& board, const QString& type) {
  for (const QVariant& card : board.cards()) {
    if (card.toMap().value("type") == type) return card.toMap();
  }
  return {};
}

// Keeps the stored order, so comparing the result checks the order of the cards as well as which
// ones are there.
std::vector<std::string> cardIds(const AppState& state) {
  std::vector<std::string> ids;
  for (const DashCard& card : state.figures().dashCards) ids.push_back(card.id);
  return ids;
}

TEST_F(HomeBoardTest, CardsCarryTheOpenBooksFigures) {
  addAccountRow("cash", AccountType::cash, "CNY");
  // Eight expenses of 100, 200, … 800 cents, each in its own category, add up to 3600. The
  // different amounts make the order of the slices and the length of their bars checkable.
  for (int i = 0; i < 8; ++i) {
    Category category;
    category.id = "c" + std::to_string(i);
    category.bookId = "b1";
    category.name = "Category " + std::to_string(i);
    category.type = TxType::expense;
    s().categories.push_back(category);
    addEntry("e" + std::to_string(i), TxType::expense, 100 * (i + 1), Clock::now(), "cash", category.id);
  }
  addEntry("i1", TxType::income, 12345, Clock::now());
  // The categories were pushed straight into the state's list, so the test itself has to mark the
  // ids stale and notify before a board reads them.
  s().markIdsStale();
  s().notifyListeners();
  // The board is given no state of its own, so the scope has to hold one before the board is
  // built.
  VomaScope::attach(&s());
  HomeBoard board;
  const QVariantMap today = board.cards().value(0).toMap();
  EXPECT_TRUE(today.value("today").toBool());
  EXPECT_EQ(today.value("todayIncome").toLongLong(), 12345);
  EXPECT_EQ(today.value("todayExpense").toLongLong(), 3600);
  const QVariantMap rank = cardOf(board, "monthExpenseRank");
  const QVariantList slices = rank.value("slices").toList();
  ASSERT_EQ(slices.size(), 8);
  EXPECT_EQ(rank.value("headerCents").toLongLong(), 3600) << "the header sums every slice, shown or not";
  EXPECT_EQ(rank.value("headerCount").toInt(), 8);
  // The largest slice comes first. A bar is measured against that largest slice, 100 / 800 = 0.125
  // for the last one, while the share is measured against the sum, 800 / 3600 = 22.22%.
  EXPECT_EQ(slices[0].toMap().value("cents").toLongLong(), 800);
  EXPECT_DOUBLE_EQ(slices[0].toMap().value("bar").toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(slices[7].toMap().value("bar").toDouble(), 0.125);
  EXPECT_EQ(slices[0].toMap().value("share").toString(), QStringLiteral("22.22%  •  "));
  const QVariantList days = cardOf(board, "monthDailyChart").value("days").toList();
  // The entries are made now, so the length of the month depends on the day the test runs; 28 is
  // the shortest it can be.
  EXPECT_GE(days.size(), 28);
}

TEST_F(HomeBoardTest, TheAddSheetMarksCardsAlreadyOnTheList) {
  VomaScope::attach(&s());
  HomeBoard board;
  QStringList added;
  for (const QVariant& row : board.addChoices()) {
    if (row.toMap().value("added").toBool()) added << row.toMap().value("choice").toString();
  }
  // These are the words of the sheet's choices, not the card types that addCard takes. The five
  // marked ones match the five cards a fresh state starts with.
  EXPECT_EQ(added, (QStringList{"today", "span", "chart", "expense", "income"}));
  board.addCard("netWorth");
  settle(100);
  EXPECT_TRUE(s().figures().hasCardType(DashCardType::netWorth));
  board.addCard("netWorth");
  settle(100);
  // Five starting cards and one net worth card: the second addCard left the count alone.
  EXPECT_EQ(s().figures().dashCards.size(), 6u) << "a second card of a type is refused";
}

TEST_F(HomeBoardTest, MovingTheThirdCardToTheTopLastsAcrossARestart) {
  VomaScope::attach(&s());
  {
    // The board lives in its own block, so it is gone before the scope is emptied and the state is
    // loaded again.
    HomeBoard board;
    board.moveCard(2, 0);
    settle(100);
  }
  // Index 2 moves to index 0; the two cards it passes slide down by one and the rest keep their
  // places.
  const std::vector<std::string> moved{"d-chart", "d-today", "d-period", "d-exp-rank", "d-inc-rank"};
  EXPECT_EQ(cardIds(s()), moved);
  VomaScope::attach(nullptr);
  AppState& again = loadState();
  EXPECT_EQ(cardIds(again), moved);
}

// Clicks the middle of an item of the view.
void click(QQuickView& view, QQuickItem* item) {
  // A fatal assertion only leaves this function, not the test that called it. Callers therefore
  // wrap the call in ASSERT_NO_FATAL_FAILURE, which stops them too.
  ASSERT_TRUE(item);
  const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&view, Qt::LeftButton, {}, middle.toPoint());
}


TEST_F(HomeBoardTest, AddingTheSpanCardKeepsAtLeastOnePeriod) {
  // A type already on the list is refused, so the starting period card has to go before the span
  // choice can add one.
  runToEnd(s().figures().removeDashCard("d-period"));
  VomaScope::attach(&s());
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setGeometry(0, 0, 480, 900);
  view.setSource(QUrl(QStringLiteral("qrc:/Voma/features/home/HomeCardsSettingsPage.qml")));
  ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
  view.show();
  settle();
  // Emits the button's signal directly, without a pointer event. The choices in the sheet are
  // clicked for real, which also needs them to be visible and within reach.
  QMetaObject::invokeMethod(named(view, "addCard"), "clicked");
  settle(400);
  ASSERT_NO_FATAL_FAILURE(click(view, named(view, "addChoice_span")));
  settle(400);
  // The ticks start on. Taking off week leaves two periods and no note, taking off month leaves
  // one and shows it, and the click on year is then ignored.
  ASSERT_NO_FATAL_FAILURE(click(view, named(view, "pickPeriod_week")));
  settle(50);
  EXPECT_FALSE(named(view, "pickNote")->isVisible()) << "the note shows only with one period left";
  ASSERT_NO_FATAL_FAILURE(click(view, named(view, "pickPeriod_month")));
  settle(50);
  EXPECT_TRUE(named(view, "pickNote")->isVisible());
  ASSERT_NO_FATAL_FAILURE(click(view, named(view, "pickPeriod_year")));
  settle(50);
  QMetaObject::invokeMethod(named(view, "savePeriods"), "clicked");
  settle(200);
  // Four cards were left after the removal, and the new one is appended, so it is the last.
  ASSERT_EQ(s().figures().dashCards.size(), 5u);
  EXPECT_TRUE(isSpanDash(s().figures().dashCards.back()));
  EXPECT_EQ(s().figures().dashCards.back().periods, std::vector<DashPeriod>{DashPeriod::year}) << "the last period stays ticked";
}

TEST_F(HomeBoardTest, ARankCardFoldsAfterFiveRows) {
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setGeometry(0, 0, 480, 600);
  view.setSource(QUrl(QStringLiteral("qrc:/Voma/features/home/CategoryRankCard.qml")));
  ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
  QQuickItem* card = view.rootObject();
  // The slices differ only in their id, because the fold depends on how many there are and not on
  // what they hold.
  const auto slicesOf = [](int n) {
    QVariantList slices;
    for (int i = 0; i < n; ++i)
      slices << QVariantMap{{"id", QString::number(i)}, {"name", "c"}, {"icon", "food"}, {"color", 0xff336699},
                            {"cents", 100.0}, {"share", "x"}, {"bar", 1.0}};
    return slices;
  };
  const auto rows = [&] { return visibleNamed(card, "rankBar"); };
  view.show();
  card->setProperty("slices", slicesOf(5));
  settle(50);
  EXPECT_EQ(rows(), 5);
  EXPECT_FALSE(named(view, "rankToggle")->isVisible());
  // Six slices are the first count that folds: five rows stay and the toggle appears. Exactly five
  // show in full without a toggle.
  card->setProperty("slices", slicesOf(6));
  settle(50);
  EXPECT_EQ(rows(), 5);
  ASSERT_TRUE(named(view, "rankToggle")->isVisible());
  ASSERT_NO_FATAL_FAILURE(click(view, named(view, "rankToggle")));
  settle(50);
  EXPECT_EQ(rows(), 6);
}

}  // namespace
}  // namespace voma::tests
