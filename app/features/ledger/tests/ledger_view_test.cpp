// The ledger in the running frame: an expense posted through the entry sheet shows at the top, the search
// finds it by its note, and a long press deletes it from the ledger and the vault; a block closed and
// opened again lays its rows out as before; an attachment's copy is saved under the name the user types.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "features/ledger/ledger_list_model.h"
#include "features/shell/tests/drawn_save_dialog.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"
#include "state/ledger/book_ledger.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

// Runs the real frame over a sample book and works it with clicks, keys and QML calls, then checks
// the drawn items, the list model behind them and, for deletion and saved copies, the vault or the
// disk. A test first gets its state from withSampleBook, usually posts its entries, and only then
// shows the view. Items are found by object name, with rows and heads named after an entry id or
// block key. Since the interface animates and loads over time, steps are separated by settle or by
// polling.
class LedgerViewTest : public RealWindowFixture<StateFixture> {
 protected:
  AppState& withSampleBook() {
    AppState& s = loadState();
    // The filled book has accounts and categories but shows as an empty ledger, so every test
    // posts the entries it needs.
    runToEnd(fillSampleBook(s, "en", 0));
    return s;
  }

  // By the visual tree: the list's rows are its items' children, not QObject children.
  static QQuickItem* findIn(QQuickItem* item, const QString& name) {
    // The search goes depth first and returns the first match, hidden items included. Callers
    // therefore check isVisible themselves, and search from a page rather than the view when two
    // ledger pages may be loaded.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = findIn(child, name)) return found;
    }
    return nullptr;
  }
  static QQuickItem* find(QQuickView& view, const QString& name) { return findIn(view.contentItem(), name); }
  QQuickItem* waitFor(QQuickView& view, const QString& name) {
    // Polls for up to two seconds, letting the view settle for 20 ms between tries, because list
    // rows and pushed pages appear some time after the action that causes them. A timeout gives
    // null, which click reports as a failure.
    QDeadlineTimer until(2000);
    while (!until.hasExpired()) {
      if (QQuickItem* found = find(view, name)) return found;
      settle(20);
    }
    return nullptr;
  }
  void click(QQuickView& view, QQuickItem* target) {
    // A failed ASSERT returns from this helper only, and the calling test goes on; a null target
    // is reported here and never clicked.
    ASSERT_TRUE(target);
    clickMiddle(view, target, 400);
  }
  // The ledger at the narrowest wide window, the side pane open on entry id: the
  // list gets only the room the pane leaves; call it under ASSERT_NO_FATAL_FAILURE.
  void showNarrowListWithPane(QQuickView& view, AppState& s, const std::string& id) {
    // 860 is just above 840, the width below which LedgerReopenTest uses the mobile navigation, so
    // the list and the pane still stand side by side.
    ASSERT_NO_FATAL_FAILURE(showLedger(view, s, 860));
    click(view, waitFor(view, QStringLiteral("row-") + QString::fromStdString(id)));
    settle(400);
    ASSERT_TRUE(waitFor(view, QStringLiteral("ledgerPane")));
  }
  void openSaveDialog(QQuickView& view, AppState& s, const QString& folder);
  // The running frame over s, on the ledger; call it under ASSERT_NO_FATAL_FAILURE.
  static void showLedger(QQuickView& view, AppState& s, int width = 1280) {
    VomaScope::attach(&s);
    // The wrapper matters because a fatal failure inside showApp would return only from showApp,
    // and the next line dereferences the root object.
    ASSERT_NO_FATAL_FAILURE(showApp(view, width));
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    // Selects the ledger in the wide layout; a narrow window goes through navMobile instead, as
    // LedgerReopenTest does.
    shell->setProperty("selected", 1);
    settle();
  }
};

TEST_F(LedgerViewTest, AnExpensePostedInTheSheetIsFoundAndDeletedByLongPress) {
  AppState& s = withSampleBook();
  ASSERT_FALSE(s.books.empty());
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  // The pointer is kept for the whole test: the same notice must show again later, when a search
  // finds nothing.
  auto* empty = find(view, "ledgerEmpty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible()) << "an empty book says so";

  // Posted as a user does: Ctrl+N, an account, a category, the amount, a note, Done.
  const Account wallet = s.accountsOf(s.currentBookId).front();
  // Takes the first expense category that is not a parent. It stays empty if the book has none,
  // which the ASSERT below reports before its id is used for a tile name.
  std::optional<std::string> leaf;
  for (const Category& c : s.categoriesOf(s.currentBookId)) {
    if (c.type == TxType::expense && !c.isParent) {
      leaf = c.id;
      break;
    }
  }
  ASSERT_TRUE(leaf);
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(waitFor(view, "composePage")) << "Ctrl+N opens the entry sheet";
  settle(300);
  click(view, waitFor(view, "accountRow"));
  click(view, waitFor(view, "pickTile_" + QString::fromStdString(wallet.id)));
  click(view, waitFor(view, "categoryRow"));
  click(view, waitFor(view, "pickTile_" + QString::fromStdString(*leaf)));
  // The amount goes in key by key like a user's typing: "12.5" must be stored as 1250 cents and
  // drawn as -12.50, the minus coming from the expense type and not from the stored value.
  for (const char c : std::string("12.5")) QTest::keyClick(&view, c);
  QQuickItem* note = waitFor(view, "composeNote");
  ASSERT_TRUE(note);
  // The line break is there for the search checks further down, which depend on "flat" and
  // "office" standing on different lines of the note.
  note->setProperty("text", QStringLiteral("flat white\nfor the office"));
  settle(100);
  click(view, waitFor(view, "composeDone"));
  settle(600);
  ASSERT_FALSE(s.transactions.empty());
  const std::string id = s.transactions.back().id;
  EXPECT_EQ(s.transactions.back().amountCents, 1250);
  EXPECT_EQ(s.transactions.back().note, "flat white\nfor the office");
  settle();

  auto* model = view.rootObject()->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->rowOfTx(QString::fromStdString(id)), 2) << "under the newest block's head and its day";
  auto* row = find(view, QStringLiteral("row-") + QString::fromStdString(id));
  ASSERT_TRUE(row);
  auto* amount = row->findChild<QQuickItem*>(QStringLiteral("txAmount"));
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("-12.50"));

  // Searching: its note line finds it, another word does not.
  ASSERT_TRUE(settleUntilNoNotices(view)) << "the saved entry's notice leaves the bar";
  auto* searchButton = find(view, "ledgerSearchButton");
  auto* search = find(view, "ledgerSearch");
  ASSERT_TRUE(searchButton && search);
  QTest::mouseClick(&view, Qt::LeftButton, {}, searchButton->mapToScene({20, 20}).toPoint());
  settle(50);
  ASSERT_TRUE(search->isVisible());
  // Words may come from different parts of an entry: "office" is on the second note line and
  // "12.50" is the amount, and together they match. "flat office" does not, because its words
  // stand on two separate note lines.
  search->setProperty("text", QStringLiteral("office 12.50"));
  settle(50);
  EXPECT_GE(model->rowOfTx(QString::fromStdString(id)), 0);
  search->setProperty("text", QStringLiteral("flat office"));
  settle(50);
  EXPECT_EQ(model->rowOfTx(QString::fromStdString(id)), -1) << "words on two note lines";
  EXPECT_TRUE(empty->isVisible());
  // The same button ends the search and here also clears the text, unlike locating an entry, which
  // ends the search but keeps what was typed.
  QTest::mouseClick(&view, Qt::LeftButton, {}, searchButton->mapToScene({20, 20}).toPoint());
  settle(50);
  EXPECT_FALSE(model->searching());
  EXPECT_TRUE(model->searchText().isEmpty()) << "ending the search clears it";

  // A long press asks; Delete removes it from the ledger and, once written, the vault.
  row = find(view, QStringLiteral("row-") + QString::fromStdString(id));
  // The row was looked up again because the search took it out of the list in between, so the
  // earlier pointer may refer to an item that no longer exists.
  ASSERT_TRUE(row);
  const QPoint center = row->mapToScene({row->width() / 2, row->height() / 2}).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, center);
  // Holding for a second outlasts Qt's default press-and-hold interval of 800 ms; press and
  // release share one point, so it can't be taken for a drag.
  settle(1000);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, center);
  settle(300);
  auto* confirm = view.rootObject()->findChild<QObject*>(QStringLiteral("deleteConfirm"));
  ASSERT_TRUE(confirm);
  ASSERT_TRUE(confirm->property("visible").toBool()) << "the question is asked";
  // Invoking the signal by name emits it directly, so the deletion runs as if the confirming
  // button had been pressed, without having to find that button on screen.
  QMetaObject::invokeMethod(confirm, "clicked");
  settle();
  EXPECT_FALSE(s.ledger().txById(id));
  EXPECT_EQ(model->rowOfTx(QString::fromStdString(id)), -1);
  // The entry leaves the ledger in memory at once, but its vault row goes only with the pending
  // writes; without the flush the read below could still find it.
  runToEnd(s.flushPendingWrites());
  const Bytes key = access().bmkCache().at(s.currentBookId);
  EXPECT_FALSE(s.store()->readPayload(key, s.currentBookId, id, "tx")) << "the vault row is gone";
}

TEST_F(LedgerViewTest, LocatingOpensTheAccountsLedgerAndFlashesTheRow) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_GE(accounts.size(), 2u);
  // A year of entries: the one to locate sits in an old, closed block.
  for (int i = 0; i < 40; ++i) {
    // Forty entries nine days apart reach back 351 days and alternate between two accounts, even
    // numbers going to accounts[0].
    s.ledger().addTx(accounts[i % 2].id, 100 + i, std::nullopt, Clock::now() - std::chrono::hours(24 * 9 * i),
            TxType::expense);
  }
  // Twenty from the end of the forty is entry i = 20: 180 days back, and even, so it belongs to
  // accounts[0] as the next line confirms.
  const Tx old = s.transactions[s.transactions.size() - 20];
  ASSERT_EQ(old.accountId, accounts[0].id);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  ASSERT_TRUE(page);
  // The QML function is called by name with QVariant arguments, which is how untyped QML
  // parameters are exposed to C++. Called on the whole-book page, it pushes a second ledgerPage
  // for the account.
  QMetaObject::invokeMethod(page, "locateTx", Q_ARG(QVariant, QString::fromStdString(old.id)),
                            Q_ARG(QVariant, QString::fromStdString(accounts[0].id)));
  const QString oldId = QString::fromStdString(old.id);
  QList<QObject*> pages;
  LedgerListModel* model = nullptr;
  // The pushed page opens the block, scrolls and then flashes: wait for the flash.
  const bool flashed = settleUntil([&] {
    // The lambda runs again on every poll, so the list is emptied first; otherwise the same page
    // would be counted repeatedly and the size would never stay at one.
    pages.clear();
    for (QObject* each : view.rootObject()->findChildren<QObject*>(QStringLiteral("ledgerPage"))) {
      if (each->property("accountId").toString() == QString::fromStdString(accounts[0].id)) pages << each;
    }
    // The model is taken only when exactly one page matches, so a second push would leave it null
    // and fail the checks after the wait.
    model = pages.size() == 1 ? pages[0]->findChild<LedgerListModel*>(QStringLiteral("ledgerModel")) : nullptr;
    return model && model->flashId() == oldId;
  });
  ASSERT_EQ(pages.size(), 1) << "one account ledger was pushed";
  ASSERT_TRUE(model);
  ASSERT_TRUE(flashed) << "the located row flashes";
  // Started once polling has noticed the flash, so slightly after it began. The measured time can
  // come out a little short of the real one, and the bound of 1500 ms leaves room for that.
  QElapsedTimer flashing;
  flashing.start();
  EXPECT_GE(model->rowOfTx(oldId), 0) << "its block opened";
  auto* row = findIn(qobject_cast<QQuickItem*>(pages[0]), QStringLiteral("row-") + oldId);
  ASSERT_TRUE(row) << "and its row was scrolled into view";
  auto* list = pages[0]->findChild<QQuickItem*>(QStringLiteral("ledgerList"));
  // The scroll runs as an animation of its own, which a loaded machine may finish after the flash begins.
  const auto inView = [&] {
    // Mapped into the list's own frame and not its scrolled content, so 0 to the list's height is
    // the visible part, and the row must lie in it completely.
    const QPointF top = row->mapToItem(list, {0, 0});
    return top.y() >= 0 && top.y() + row->height() <= list->height();
  };
  EXPECT_TRUE(settleUntil(inView, 2000)) << "row top " << row->mapToItem(list, {0, 0}).y();
  ASSERT_TRUE(settleUntil([&] { return model->flashId().isEmpty(); })) << "the flash ends";
  // Timers never fire early by more than their coarse slack, so the flash lasts its 1.6 s.
  EXPECT_GE(flashing.elapsed(), 1500);
  EXPECT_TRUE(model->locatedId().isEmpty());

  // Within one ledger a newer locate stops the older before it flashes.
  const QString newest = QString::fromStdString(s.transactions[s.transactions.size() - 2].id);
  // Second from the end is entry i = 38, 342 days back and on accounts[0] as well, so both calls
  // concern the page already open. They are made back to back with no settling between, leaving
  // the first no time to finish.
  QMetaObject::invokeMethod(pages[0], "locateTx", Q_ARG(QVariant, newest),
                            Q_ARG(QVariant, QString::fromStdString(accounts[0].id)));
  QMetaObject::invokeMethod(pages[0], "locateTx", Q_ARG(QVariant, oldId),
                            Q_ARG(QVariant, QString::fromStdString(accounts[0].id)));
  // Remembers across polls whether the first entry was ever seen flashing; looking only at the
  // final state would miss a flash that came and went.
  bool olderFlashed = false;
  EXPECT_TRUE(settleUntil([&] {
    olderFlashed = olderFlashed || model->flashId() == newest;
    return model->flashId() == oldId;
  }));
  EXPECT_FALSE(olderFlashed);
}

TEST_F(LedgerViewTest, LocatingTurnsSearchOffButKeepsItsText) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  s.ledger().addTx(accounts[0].id, 123, std::nullopt, Clock::now() - std::chrono::minutes(5), TxType::expense);
  const QString txId = QString::fromStdString(s.transactions.back().id);
  const QString accountId = QString::fromStdString(accounts[0].id);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  QObject* book = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  ASSERT_TRUE(book);
  QMetaObject::invokeMethod(book, "locateTx", Q_ARG(QVariant, txId), Q_ARG(QVariant, accountId));
  QQuickItem* page = nullptr;
  // The push takes time, so the page is recognised by its accountId; the whole-book page carries
  // the same object name.
  ASSERT_TRUE(settleUntil([&] {
    for (QObject* each : view.rootObject()->findChildren<QObject*>(QStringLiteral("ledgerPage"))) {
      if (each->property("accountId").toString() == accountId) page = qobject_cast<QQuickItem*>(each);
    }
    return page != nullptr;
  }));
  // The pushed page runs its own locate some time after it appears. Left unfinished, it could
  // still turn off the search that is opened below.
  settle(2500);  // the first locate of the pushed page has run
  ASSERT_TRUE(settleUntilNoNotices(view)) << "the sample book's notice leaves the bar";
  auto* model = page->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  // Searched from the pushed page, because the book page beneath has items of the same names and a
  // search of the whole view could return those.
  auto* searchButton = findIn(page, "ledgerSearchButton");
  auto* search = findIn(page, "ledgerSearch");
  ASSERT_TRUE(model && searchButton && search);
  click(view, searchButton);
  ASSERT_TRUE(search->isVisible());
  search->setProperty("text", QStringLiteral("no such words"));
  settle(50);
  ASSERT_TRUE(model->searching());

  QMetaObject::invokeMethod(page, "locateTx", Q_ARG(QVariant, txId), Q_ARG(QVariant, accountId));
  settle(100);
  EXPECT_FALSE(model->searching()) << "locating ends the search";
  EXPECT_GE(model->rowOfTx(txId), 0) << "the entry is listed again";
  EXPECT_FALSE(search->isVisible());
  // The button turns the search on again with the kept text, and the entry disappears at once
  // because nothing in it matches.
  click(view, searchButton);
  EXPECT_TRUE(search->isVisible());
  EXPECT_EQ(search->property("text").toString(), QStringLiteral("no such words")) << "the text comes back";
  EXPECT_EQ(model->searchText(), QStringLiteral("no such words"));
  EXPECT_EQ(model->rowOfTx(txId), -1) << "and applies again";
}

// A block's card ends in rounded corners under its last row, not square ones.
TEST_F(LedgerViewTest, TheBlocksCardIsRoundedUnderItsLastRow) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  // The book's only entry, so its row is also the last one of its block.
  s.ledger().addTx(accounts[0].id, 777, std::nullopt, Clock::now() - std::chrono::minutes(3), TxType::expense);
  const QString last = QString::fromStdString(s.transactions.back().id);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  QQuickItem* row = waitFor(view, QStringLiteral("row-") + last);
  ASSERT_TRUE(row);
  QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  const QColor canvas = page->property("color").value<QColor>();
  const QImage shot = view.grabWindow();
  // The scene position is used directly as a pixel of the grabbed image, which needs a device
  // pixel ratio of 1. A point just inside the row's corner must show the page's colour; a square
  // card would show its own there.
  const QPointF bottomLeft = row->mapToScene({0, row->height()});
  const QPointF bottomRight = row->mapToScene({row->width(), row->height()});
  EXPECT_EQ(shot.pixelColor(QPoint(int(bottomLeft.x()) + 1, int(bottomLeft.y()) - 2)).rgb(), canvas.rgb())
      << "the bottom-left corner is cut round";
  // The row's width is one past its last pixel, so taking 2 off here mirrors the 1 added on the
  // left: a row 100 wide starting at 0 is sampled at columns 1 and 98.
  EXPECT_EQ(shot.pixelColor(QPoint(int(bottomRight.x()) - 2, int(bottomRight.y()) - 2)).rgb(), canvas.rgb())
      << "the bottom-right corner is cut round";
}

TEST_F(LedgerViewTest, TheOpenBlocksHeadStaysPinnedWhileItsRowsScrollAndClosesItOnATap) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  // Thirty rows a minute apart make the block tall enough to scroll 600 pixels while its own rows
  // still fill the view.
  for (int i = 0; i < 30; ++i) {
    s.ledger().addTx(accounts[0].id, 100 + i, std::nullopt, Clock::now() - std::chrono::minutes(i), TxType::expense);
  }
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  ASSERT_TRUE(page);
  auto* model = page->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  auto* list = page->findChild<QQuickItem*>(QStringLiteral("ledgerList"));
  auto* pinned = page->findChild<QQuickItem*>(QStringLiteral("pinnedHead"));
  ASSERT_TRUE(model && list && pinned);
  const QString firstBlock = model->data(model->index(0), LedgerListModel::BlockKeyRole).toString();
  ASSERT_TRUE(model->isOpen(firstBlock));
  EXPECT_FALSE(pinned->isVisible()) << "nothing is pinned while the block's own head is in view";

  // Offset from originY and not from 0, because a ListView may move its content's origin as it
  // estimates and creates rows.
  QQmlProperty::write(list, "contentY", QQmlProperty::read(list, "originY").toReal() + 600);
  settle(100);
  ASSERT_TRUE(pinned->isVisible()) << "the head stays at the top while the block's rows scroll under it";
  EXPECT_NEAR(pinned->mapToItem(list, {0, 0}).y(), 0, 1);

  click(view, pinned);
  EXPECT_FALSE(model->isOpen(firstBlock)) << "a tap on the pinned head closes its block";
  EXPECT_FALSE(pinned->isVisible());
}

TEST_F(LedgerViewTest, ClickingAnotherRowSwapsTheSidePanesEntryWithoutClosingIt) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  s.ledger().addTx(accounts[0].id, 111, std::nullopt, Clock::now() - std::chrono::minutes(1), TxType::expense);
  const std::string first = s.transactions.back().id;
  s.ledger().addTx(accounts[0].id, 222, std::nullopt, Clock::now() - std::chrono::minutes(2), TxType::expense);
  const std::string second = s.transactions.back().id;
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  // Gives the entry id only for a slot that exists and is active; a missing or idle slot gives an
  // empty string, so one check covers both.
  const auto paneShowing = [&](const QString& name) {
    QQuickItem* slot = find(view, name);
    return slot && slot->property("active").toBool() ? slot->property("txId").toString() : QString();
  };
  click(view, waitFor(view, QStringLiteral("row-") + QString::fromStdString(first)));
  settle(400);
  EXPECT_EQ(paneShowing(QStringLiteral("ledgerPane")), QString::fromStdString(first));

  // Two slots take part in the swap: ledgerPane shows the new entry while ledgerPaneLeaving fades
  // out the old one, and after the wait the second must be idle again.
  click(view, find(view, QStringLiteral("row-") + QString::fromStdString(second)));
  settle(400);
  EXPECT_EQ(paneShowing(QStringLiteral("ledgerPane")), QString::fromStdString(second)) << "the pane stayed open";
  EXPECT_TRUE(paneShowing(QStringLiteral("ledgerPaneLeaving")).isEmpty()) << "the old entry faded out and was let go";
}

// At the narrowest wide window the side pane leaves the list little room; a row
// with a long note beside a large amount still shows the note cut with an
// ellipsis in its own column, and every amount whole inside the row.
TEST_F(LedgerViewTest, WithThePaneOpenALongNoteStaysElidedBesideLargeAmounts) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_GE(accounts.size(), 3u);
  TxExtras extras;
  extras.note = "A long note about the weekly groceries that goes on well past the width of any ledger row";
  std::vector<std::string> ids;
  const std::pair<std::size_t, std::int64_t> entries[] = {{0, 111}, {2, 123456789}, {0, 987654321}};
  for (const auto& [account, cents] : entries) {
    // The list of ids grows with each post, so the entries lie one, two and three minutes back and
    // their rows stand in the order of ids.
    s.ledger().addTx(accounts[account].id, cents, std::nullopt, Clock::now() - std::chrono::minutes(ids.size() + 1),
            TxType::expense, extras);
    ids.push_back(s.transactions.back().id);
  }
  QQuickView view;
  // The pane opens on the first, small entry, while the two large amounts stay in the narrowed
  // list and are measured with it.
  ASSERT_NO_FATAL_FAILURE(showNarrowListWithPane(view, s, ids[0]));
  for (const std::string& id : ids) {
    QQuickItem* row = find(view, QStringLiteral("row-") + QString::fromStdString(id));
    ASSERT_TRUE(row) << id;
    auto* note = row->findChild<QQuickItem*>(QStringLiteral("txNote"));
    auto* amounts = row->findChild<QQuickItem*>(QStringLiteral("txAmounts"));
    ASSERT_TRUE(note && amounts) << id;
    // Both boxes are mapped into the row's coordinates, since edges measured in different parents
    // could not be compared.
    const QRectF noteBox = note->mapRectToItem(row, note->boundingRect());
    const QRectF amountsBox = amounts->mapRectToItem(row, amounts->boundingRect());
    EXPECT_GT(noteBox.width(), 40) << id << ": the note keeps a column of its own";
    // The Text item's truncated property is true only when its text was really cut, so a note that
    // merely fits would fail here.
    EXPECT_TRUE(note->property("truncated").toBool()) << id << ": cut with an ellipsis";
    EXPECT_LE(noteBox.right(), amountsBox.left()) << id << ": the note stays clear of the amounts";
    EXPECT_GE(amountsBox.left(), 0) << id;
    EXPECT_LE(amountsBox.right(), row->width()) << id << ": the amounts stay whole inside the row";
  }
}

// The same narrow list: a block's head keeps its period and its sums apart.
TEST_F(LedgerViewTest, WithThePaneOpenABlocksHeadKeepsItsTitleClearOfItsSums) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  s.ledger().addTx(accounts[0].id, 987654321, std::nullopt, Clock::now() - std::chrono::minutes(1), TxType::expense);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showNarrowListWithPane(view, s, s.transactions.back().id));
  auto* page = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  auto* model = page->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  ASSERT_TRUE(model);
  // Row 0 is the newest block's head, the one holding the large sum, and its key completes the
  // head's object name.
  const QString block = model->data(model->index(0), LedgerListModel::BlockKeyRole).toString();
  QQuickItem* head = find(view, QStringLiteral("head-") + block);
  ASSERT_TRUE(head);
  auto* title = head->findChild<QQuickItem*>(QStringLiteral("headTitle"));
  auto* sums = head->findChild<QQuickItem*>(QStringLiteral("headSums"));
  ASSERT_TRUE(title && sums);
  // The title is measured by its children, what it really contains, because its own width could be
  // smaller or larger than that.
  const QRectF titleBox = title->mapRectToItem(head, title->childrenRect());
  const QRectF sumsBox = sums->mapRectToItem(head, sums->boundingRect());
  EXPECT_LE(titleBox.right(), sumsBox.left()) << "the period and the sums do not overlap";
  EXPECT_LE(sumsBox.right(), head->width());
}

// And the card above the list keeps its balance and its flow inside it.
TEST_F(LedgerViewTest, WithThePaneOpenTheSummaryCardKeepsItsSumsInside) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  // 90,000,000.00 in and 8,765,432.10 out give the card long figures in both the balance and the
  // flow line; the entries alone come to 81,234,567.90.
  s.ledger().addTx(accounts[0].id, 9000000000, std::nullopt, Clock::now() - std::chrono::minutes(1), TxType::income);
  s.ledger().addTx(accounts[0].id, 876543210, std::nullopt, Clock::now() - std::chrono::minutes(2), TxType::expense);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showNarrowListWithPane(view, s, s.transactions.back().id));
  QQuickItem* balance = find(view, QStringLiteral("summaryBalance"));
  QQuickItem* flow = find(view, QStringLiteral("summaryFlow"));
  ASSERT_TRUE(balance && flow);
  // The card's text column: inside the card's margins.
  QQuickItem* column = balance->parentItem();
  const double right = column->width();
  // Uses contentWidth, the width the digits really take, because the item's own width could stay
  // inside the card while its text runs past it.
  const double balanceRight = balance->mapRectToItem(column, QRectF(0, 0, balance->property("contentWidth").toReal(), 1)).right();
  const double flowRight = flow->mapRectToItem(column, flow->boundingRect()).right();
  EXPECT_LE(balanceRight, right) << "the balance's digits stay inside the card";
  EXPECT_LE(flowRight, right) << "the flow line stays inside the card";
}

TEST_F(LedgerViewTest, AClosedBlockOpenedByItsHeadGrowsItsRowsInRatherThanAtOnce) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  // 400 days is more than any year, so this entry always falls in an earlier calendar year than
  // the one posted now, and the two get separate blocks when grouped by year.
  s.ledger().addTx(accounts[0].id, 333, std::nullopt, Clock::now() - std::chrono::hours(24 * 400), TxType::expense);
  const std::string old = s.transactions.back().id;
  s.ledger().addTx(accounts[0].id, 444, std::nullopt, Clock::now(), TxType::expense);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  auto* model = page->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  auto* list = page->findChild<QQuickItem*>(QStringLiteral("ledgerList"));
  model->useGrain(3);  // by year: last year's block is closed
  settle(100);
  ASSERT_EQ(model->rowOfTx(QString::fromStdString(old)), -1);
  QQuickItem* head = nullptr;
  // Walks up from the last row to the first block that is closed; with two years in the book that
  // is the older entry's.
  for (int row = model->rowCount() - 1; row >= 0 && !head; --row) {
    const QString key = model->data(model->index(row), LedgerListModel::BlockKeyRole).toString();
    if (!model->isOpen(key)) head = waitFor(view, QStringLiteral("head-") + key);
  }
  ASSERT_TRUE(head);
  // Only a short wait, so that the row already exists but its growing has not finished; a longer
  // one would miss the state checked next.
  clickMiddle(view, head, 40);
  QQuickItem* row = find(view, QStringLiteral("row-") + QString::fromStdString(old));
  ASSERT_TRUE(row);
  const auto lineOf = [&](QQuickItem* item) {
    // Climbs from the named row to the item directly under the list's content, which is the one
    // whose opacity the growing animates.
    while (item->parentItem() && item->parentItem() != qvariant_cast<QQuickItem*>(list->property("contentItem"))) {
      item = item->parentItem();
    }
    return item;
  };
  EXPECT_LT(lineOf(row)->opacity(), 1.0) << "the row is still growing in";
  settle(500);
  EXPECT_DOUBLE_EQ(lineOf(row)->opacity(), 1.0);
}

// Closing a block by its head and opening it again puts every row back where it
// was, as tall as it was: the note and the line of parts and time under each
// title stay clear of the next row, in a narrow and a wide window.
// "Save a copy" from the entry's page: the name the user types into the file
// dialog (Qt's own one here, where the system has none) is the file written,
// in the folder the dialog shows.
// An entry with the file "r.txt" ("receipt body") on the ledger in the view; its
// page's save button pressed, the dialog opened on `folder`. Call it under
// ASSERT_NO_FATAL_FAILURE.
void LedgerViewTest::openSaveDialog(QQuickView& view, AppState& s, const QString& folder) {
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  const std::string body = "receipt body";
  // The file is stored first, because the entry posted below refers to it through what saveTxFile
  // returns.
  const auto file = resultOf(s.ledger().saveTxFile(s.currentBookId, Bytes(body.begin(), body.end()), "text/plain", "r.txt"));
  ASSERT_TRUE(file);
  TxExtras extras;
  extras.files = {*file};
  s.ledger().addTx(accounts[0].id, 1500, std::nullopt, Clock::now() - std::chrono::minutes(1), TxType::expense, extras);
  const QString id = QString::fromStdString(s.transactions.back().id);
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  click(view, waitFor(view, QStringLiteral("row-") + id));
  settle(400);
  QQuickItem* save = waitFor(view, QStringLiteral("txFileSave"));
  ASSERT_TRUE(save);
  QObject* dialog = saveDialogBeside(save);
  ASSERT_TRUE(dialog);
  // Set before the click, so the dialog opens on the given folder and the copy lands where the
  // test looks for it.
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
  click(view, save);
}

TEST_F(LedgerViewTest, ACopySavedUnderATypedNameIsWrittenUnderThatName) {
  AppState& s = withSampleBook();
  const std::string body = "receipt body";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QQuickView view;
  // The dialog opens on the folder of this test.
  ASSERT_NO_FATAL_FAILURE(openSaveDialog(view, s, dir.path()));
  QQuickItem* name = waitFor(view, QStringLiteral("fileNameTextField"));
  ASSERT_TRUE(name) << "the dialog asks for a name";
  EXPECT_EQ(name->property("text").toString(), QStringLiteral("r.txt")) << "it suggests the file's own";
  ASSERT_TRUE(typeNameAndSave(view, name, QStringLiteral("my copy.txt"),
                              [&](QQuickItem* item) { click(view, item); }));
  const QString written = dir.filePath(QStringLiteral("my copy.txt"));
  // The copy is written some time after the dialog is accepted, so the file is polled for, up to
  // five seconds.
  ASSERT_TRUE(settleUntil([&] { return QFile::exists(written); }, 5000)) << "written under the typed name";
  QFile copy(written);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll().toStdString(), body);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.txt")))) << "and not under the suggested one";
}

// The save dialog's labels are in the window's language, as its buttons are.
TEST_F(LedgerViewTest, TheSaveDialogsLabelsSpeakTheWindowsLanguage) {
  struct Case {
    const char* language;
    QString name;
    QString filter;
  };
  AppState& s = withSampleBook();
  for (const Case& each : {Case{"en", QStringLiteral("File name"), QStringLiteral("Filter")},
                           Case{"ru", QStringLiteral("Имя файла"), QStringLiteral("Тип файла")},
                           Case{"zh", QStringLiteral("文件名"), QStringLiteral("文件类型")}}) {
    SCOPED_TRACE(each.language);
    // The language is set before each round's view is created, so the whole window, dialog
    // included, is built in it. The state is shared by the rounds and gains one entry in each,
    // which openSaveDialog finds by its own id.
    runToEnd(s.profile().setLocaleOverride(std::string(each.language)));
    // Declared before the view and so destroyed after it: the folder still exists for as long as
    // the dialog may show it.
    QTemporaryDir dir;
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(openSaveDialog(view, s, dir.path()));
    QQuickItem* name = waitFor(view, QStringLiteral("fileNameTextField"));
    ASSERT_TRUE(name);
    // Climbs from the name field to the dialog's popup item, so that only the dialog's labels are
    // gathered and not those of the page behind it.
    QQuickItem* popup = name;
    while (popup->parentItem() && !QByteArray(popup->metaObject()->className()).contains("Popup")) popup = popup->parentItem();
    QStringList labels;
    // A std::function, because the lambda calls itself for each child; it walks the visual tree
    // and takes the text of visible labels only.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
      if (at->isVisible() && at->inherits("QQuickLabel")) labels << at->property("text").toString();
      for (QQuickItem* child : at->childItems()) collect(child);
    };
    collect(popup);
    EXPECT_TRUE(labels.contains(each.name)) << labels.join(", ").toStdString();
    EXPECT_TRUE(labels.contains(each.filter)) << labels.join(", ").toStdString();
    // Closes the dialog before the round ends, so the view is not torn down with it open.
    QTest::keyClick(&view, Qt::Key_Escape);
    settle(200);
  }
}

// Adds a window width as parameter to the ledger fixture, so the same body runs once for each
// layout.
class LedgerReopenTest : public LedgerViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(LedgerReopenTest, ABlockClosedAndOpenedAgainLaysItsRowsOutAsBefore) {
  const int width = GetParam();
  {
    AppState& s = withSampleBook();
    const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
    ASSERT_FALSE(accounts.empty());
    TxExtras extras;
    extras.note = "a note long enough to take a line of its own under the title";
    std::vector<QString> ids;
    // Each entry is a minute older than the one before, so ids runs from the top row to the bottom
    // one; the checks that neighbours don't overlap depend on that order.
    for (int i = 0; i < 6; ++i) {
      s.ledger().addTx(accounts[0].id, 100 + i, std::nullopt, Clock::now() - std::chrono::minutes(i + 1),
                       TxType::expense, extras);
      ids.push_back(QString::fromStdString(s.transactions.back().id));
    }
    QQuickView view;
    VomaScope::attach(&s);
    ASSERT_NO_FATAL_FAILURE(showApp(view, width));
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    if (width < 840) QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 0));
    else shell->setProperty("selected", 1);
    // Waits for the oldest entry, the lowest row, since once it exists the rows above it should be
    // there to measure too.
    ASSERT_TRUE(waitFor(view, QStringLiteral("row-") + ids.back()));
    settle(400);
    QObject* page = nullptr;
    // Several pages can share this name, so the one on show is picked; measuring a hidden one
    // would say nothing about the layout.
    for (QObject* candidate : view.rootObject()->findChildren<QObject*>(QStringLiteral("ledgerPage"))) {
      if (auto* item = qobject_cast<QQuickItem*>(candidate); item && item->isVisible()) page = candidate;
    }
    ASSERT_TRUE(page);
    auto* model = page->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
    auto* list = page->findChild<QQuickItem*>(QStringLiteral("ledgerList"));
    ASSERT_TRUE(model && list);
    const int firstRow = model->rowOfTx(ids.front());
    ASSERT_GE(firstRow, 0);
    const QString block = model->data(model->index(firstRow), LedgerListModel::BlockKeyRole).toString();
    ASSERT_TRUE(model->isOpen(block));
    auto* content = qvariant_cast<QQuickItem*>(list->property("contentItem"));
    // Each row's line of the list, by its place in the list's content.
    const auto lines = [&] {
      // One missing row empties the whole result, so the size checks fail instead of boxes being
      // compared with the wrong entries.
      std::vector<QRectF> boxes;
      for (const QString& id : ids) {
        QQuickItem* item = findIn(list, QStringLiteral("row-") + id);
        if (!item) return std::vector<QRectF>{};
        while (item->parentItem() && item->parentItem() != content) item = item->parentItem();
        boxes.push_back(QRectF(item->position(), item->size()));
      }
      return boxes;
    };
    const std::vector<QRectF> before = lines();
    ASSERT_EQ(before.size(), ids.size());
    // Checks the first layout too: if the rows overlapped from the start, matching it after
    // reopening would prove nothing. Half a pixel is allowed for rounding.
    for (std::size_t i = 1; i < before.size(); ++i) ASSERT_LE(before[i - 1].bottom(), before[i].top() + 0.5) << i;

    QQuickItem* head = findIn(list, QStringLiteral("head-") + block);
    ASSERT_TRUE(head);
    clickMiddle(view, head, 800);
    ASSERT_FALSE(model->isOpen(block));
    // Looked up again, because the list may have replaced the head's item while the block closed.
    head = findIn(list, QStringLiteral("head-") + block);
    ASSERT_TRUE(head);
    clickMiddle(view, head, 0);
    ASSERT_TRUE(model->isOpen(block));
    // The wait follows the list's own growing time plus a margin, so heights are read after the
    // animation even if its length changes.
    settle(list->property("growMillis").toInt() + 400);
    const std::vector<QRectF> after = lines();
    ASSERT_EQ(after.size(), ids.size()) << "every row is back";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Height and position are compared separately: a row could regain its place but stay
      // squashed, or be whole but shifted.
      EXPECT_NEAR(after[i].height(), before[i].height(), 0.5) << "row " << i << " keeps its height";
      EXPECT_NEAR(after[i].top(), before[i].top(), 0.5) << "row " << i << " is back in its place";
      if (i > 0) EXPECT_LE(after[i - 1].bottom(), after[i].top() + 0.5) << "row " << i - 1 << " ends above the next";
    }
  }
}

// One width on each side of 840, so both the mobile and the wide navigation are covered.
INSTANTIATE_TEST_SUITE_P(Widths, LedgerReopenTest, ::testing::Values(420, 1280));

TEST_F(LedgerViewTest, TheFilterBarsPeriodChoiceRegroupsTheListAndTheTypeChipGroupsByType) {
  AppState& s = withSampleBook();
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  ASSERT_FALSE(accounts.empty());
  s.ledger().addTx(accounts[0].id, 555, std::nullopt, Clock::now(), TxType::expense);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showLedger(view, s));
  auto* model = view.rootObject()->findChild<LedgerListModel*>(QStringLiteral("ledgerModel"));
  ASSERT_TRUE(model);
  click(view, waitFor(view, QStringLiteral("filter-grain")));
  // The choice's number is the grain's value, so choice-3 must give grain 3, the year that
  // useGrain(3) sets elsewhere.
  click(view, waitFor(view, QStringLiteral("choice-3")));  // day, week, month, year
  EXPECT_EQ(model->grain(), 3) << "the sheet's year regroups the list";
  // The type chip acts at once, with no sheet to choose from, and replaces the grouping by time
  // that the grain had set.
  click(view, waitFor(view, QStringLiteral("filter-type")));
  EXPECT_EQ(model->group(), static_cast<int>(LedgerGroup::type));
}

}  // namespace
}  // namespace voma::tests
