// The entry sheet in the running frame, driven as a user would: keys and clicks.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <cmath>
#include <functional>
#include <map>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "features/compose/compose_sheet.h"
#include "features/shell/share_intake.h"
#include "drop_inbox_channel.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"
#include <QMimeData>
#include <QDropEvent>
#include <filesystem>
#include "features/book/tests/wizard_driver.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/user_choices.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"
#include "state/members/book_members.h"
#include "state/ledger/book_ledger.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_inbox.h"

namespace voma::tests {
namespace {

// Drives the entry sheet inside the real application window with key presses, clicks, drags and
// dropped files. A test loads the state, attaches it to the scope, shows the window and makes a
// first book through the wizard; after that it finds visible items by object name and lets the
// window settle between steps. Outcomes are read twice where possible, from what the items show
// and from the state behind them: ledger, documents, notices and file queue. The last part grabs
// the window as an image and measures how well each text stands out in the dark theme.
QQuickItem* findItem(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name && from->isVisible()) return from;
  // Hidden branches are walked too but yield nothing, because a Qt Quick item under a hidden
  // parent reports itself as not visible. The search goes depth first, so when a name occurs more
  // than once, as rowValue does, the first in tree order wins; callers narrow the start item for
  // that reason.
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

// An item counts as a text when it has both a text and a textFormat property, which Text and
// TextEdit have and plain containers lack. Testing properties instead of a class also catches
// texts derived in QML.
void collectTexts(QQuickItem* from, std::vector<QQuickItem*>& out) {
  if (!from || !from->isVisible()) return;
  if (from->property("textFormat").isValid() && from->property("text").isValid()) out.push_back(from);
  for (QQuickItem* child : from->childItems()) collectTexts(child, out);
}

class ComposeWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  // Looks again about every 20 ms until the item is visible, and returns null once the wait is
  // over. A check that something is absent uses up its whole wait, so such calls pass a short one.
  QQuickItem* item(QQuickView& view, const QString& name, int waitMs = 5000) {
    QDeadlineTimer until(waitMs);
    while (!until.hasExpired()) {
      if (QQuickItem* found = findItem(view.contentItem(), name)) return found;
      settle(20);
    }
    return nullptr;
  }

  // The user leaves the open entry with Escape and starts a new one with Ctrl+N; whether both happened.
  bool startAnotherEntry(QQuickView& view) {
    QTest::keyClick(&view, Qt::Key_Escape);
    settle(400);
    // The old page has to be gone before Ctrl+N is pressed; otherwise the lookup below could find
    // that page and report it as the new entry.
    if (item(view, "composePage", 200)) return false;
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    if (!item(view, "composePage")) return false;
    settle(300);
    return true;
  }

  // ASSERT_TRUE leaves only this helper when the target is null: the test is marked failed, yet
  // its body runs on. Tests that use the item afterwards therefore assert on it themselves.
  void click(QQuickView& view, QQuickItem* target) {
    ASSERT_TRUE(target);
    clickMiddle(view, target, 400);
  }

  // The first-run wizard: an everyday book named "Home".
  bool makeFirstBook(QQuickView& view) {
    WizardDriver wizard(view);
    const bool made = wizard.toPlaceStep(QStringLiteral("Home")) && wizard.next(4);
    settle(300);
    return made;
  }

  // The notice stack is a QML singleton, of which each engine has its own, so it is fetched
  // through the view's engine. The texts are copied out, so the list stays usable after a notice
  // goes away. Without a stack the list is empty.
  std::vector<QString> notices(QQuickView& view) {
    auto* stack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    std::vector<QString> texts;
    if (stack) {
      for (const auto& notice : stack->items()) texts.push_back(notice.text);
    }
    return texts;
  }
};

// Follows one expense from the shortcut key to the ledger. Enter only works out the formula, and
// the entry is posted by the Done control alone, so the ledger is checked after each Enter and
// once more after Done.
TEST_F(ComposeWindowTest, CtrlNPickTypeEnterReducesAndTheSaveControlPostsTheExpense) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  ASSERT_TRUE(makeFirstBook(view));
  ASSERT_EQ(s.books.size(), 1u);
  settle(300);
  // A category name that looks like markup stays text.
  const std::string bookId = s.currentBookId;
  std::optional<std::string> leaf;
  // Renames the first expense leaf of the current book in place. This happens before the sheet
  // opens, so the picker is built with the changed name.
  for (Category& c : s.categories) {
    if (c.bookId == bookId && c.type == TxType::expense && !c.isParent) {
      c.name = "<b>x</b>";
      leaf = c.id;
      break;
    }
  }
  ASSERT_TRUE(leaf);
  const std::vector<Account> accounts = s.accountsOf(bookId);
  ASSERT_FALSE(accounts.empty());

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page) << "Ctrl+N opens the entry sheet";
  settle(300);

  // The account is picked by hand instead of accepting the one the sheet starts with, and the
  // posted entry must carry the id picked here.
  click(view, item(view, "accountRow"));
  click(view, item(view, "pickTile_" + QString::fromStdString(accounts.back().id)));
  click(view, item(view, "categoryRow"));
  QQuickItem* tile = item(view, "pickTile_" + QString::fromStdString(*leaf));
  ASSERT_TRUE(tile);
  std::vector<QQuickItem*> tileTexts;
  collectTexts(tile, tileTexts);
  ASSERT_FALSE(tileTexts.empty());
  // With the plain format the tags are drawn as characters; an automatic or rich format would turn
  // them into bold text.
  for (QQuickItem* text : tileTexts) EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
  click(view, tile);

  // The amount goes through three forms: the formula 12+3, then 15.00 after Enter, and at last
  // 1500 cents in the ledger.
  for (const char c : std::string("12+3")) QTest::keyClick(&view, c);
  settle(100);
  EXPECT_EQ(item(view, "composeFormula")->property("text").toString(), QStringLiteral("12+3"));
  QTest::keyClick(&view, Qt::Key_Return);
  settle(600);
  EXPECT_TRUE(s.ledger().bookTx(bookId).empty()) << "Enter posts nothing";
  QQuickItem* amount = item(view, "composeAmount");
  ASSERT_TRUE(amount) << "the sheet stays open";
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("15.00")) << "Enter reduces";
  QTest::keyClick(&view, Qt::Key_Return);
  settle(300);
  EXPECT_TRUE(s.ledger().bookTx(bookId).empty()) << "nor does Enter on a plain amount";
  ASSERT_TRUE(item(view, "composePage", 200));
  click(view, item(view, "composeDone"));
  settle(400);

  std::vector<Tx> posted = s.ledger().bookTx(bookId);
  // The size is asserted before the entry is indexed, so a failed post ends the test instead of
  // reading past an empty list.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, TxType::expense);
  EXPECT_EQ(posted[0].amountCents, 1500);
  EXPECT_EQ(posted[0].accountId, accounts.back().id);
  EXPECT_EQ(posted[0].categoryId, leaf);
  const auto shown = notices(view);
  // Only the start of the notice is compared: the type and the amount without its trailing zeros.
  // What follows the bracket is left open.
  EXPECT_NE(std::find_if(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("Expense 15("); }),
            shown.end());
  EXPECT_FALSE(item(view, "composePage", 200)) << "Done closes the dialog after the send";
}

TEST_F(ComposeWindowTest, RecordTextsShowMarkupLiterally) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  ASSERT_TRUE(makeFirstBook(view));
  for (Category& c : s.categories) {
    if (c.bookId == s.currentBookId) c.name = "<b>x</b>";
  }
  for (Account& a : s.accounts) {
    if (a.bookId == s.currentBookId) a.name = "<i>y</i>";
  }
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  for (const char* row : {"categoryRow", "accountRow"}) {
    // Both rows hold a child named rowValue, so the search starts at the row and not at the
    // window.
    QQuickItem* value = findItem(item(view, row), "rowValue");
    ASSERT_TRUE(value) << row;
    // The text property returns its source even when the markup is being rendered, so finding the
    // closing tag proves only that the name arrived. The format check below is what proves that it
    // is shown literally.
    EXPECT_TRUE(value->property("text").toString().contains(QLatin1String("</"))) << row;
    EXPECT_EQ(value->property("textFormat").toInt(), Qt::PlainText) << row;
  }
}

// A loaded frame over a first book made through the first-run wizard.
class ComposeOpeningTest : public ComposeWindowTest {
 protected:
  // A test that uses the incoming-file queue has to set its folder before calling this, because
  // the queue is loaded after the window shows. The width chooses the layout: at 420 the pad is
  // docked into the sheet, at the default the sheet is a dialog.
  AppState& start(QQuickView& view, int width = 1280) {
    AppState& s = loadState();
    VomaScope::attach(&s);
    showApp(view, width);
    makeFirstBook(view);
    return s;
  }
  // Gives access to the functions the shell offers its pages. Callers wrap the arguments as
  // QVariant, since that is the type of untyped parameters of a QML function when it is invoked
  // from C++.
  QObject* shell(QQuickView& view) { return view.rootObject()->findChild<QObject*>(QStringLiteral("shell")); }
  // Another book with one cash account, made here; the current book stays.
  static void addBookWithCash(AppState& s, const char* name) {
    NewBookOptions options;
    options.name = name;
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(s.catalog().addBook(std::move(options)));
    s.catalog().takeBookFeedback();
  }
  void TearDown() override {
    // The folder override is static and would reach into the next test. TearDown also runs after a
    // failed assertion, so the override is cleared in that case as well.
    ShareIntake::setQueueFolderForTests({});
    ComposeWindowTest::TearDown();
  }
  // The incoming-file queue keeps its files in the folder's "queue" for this test.
  static std::filesystem::path queueIn(const QTemporaryDir& dir) {
    // The folder lies inside the temporary directory and is deleted with it. Tests declare that
    // directory before the view, so the view, destroyed first, never outlives the files it works
    // on.
    const std::filesystem::path folder = dir.filePath(QStringLiteral("queue")).toStdString();
    ShareIntake::setQueueFolderForTests(folder);
    return folder;
  }
  // The intake once its queue has loaded, which it does on a worker after the
  // window shows: on a slow machine that is later than the test's next line.
  static ShareIntake* intakeOf(QQuickView& view) {
    auto* intake = view.engine()->singletonInstance<ShareIntake*>(qmlTypeId("Voma", 1, 0, "ShareIntake"));
    // The wait may run out, so a non-null intake can still have no queue; callers check both
    // before they use it.
    if (intake) settleUntil([&] { return intake->queue() != nullptr; });
    return intake;
  }
  // A one-byte file of that name in the folder; its path.
  static QString smallFile(const QTemporaryDir& dir, const QString& name) {
    // The file is closed and flushed when the local object goes out of scope, so the caller gets
    // the path of a finished file. It needs its one byte because an empty file cannot be attached.
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return file.fileName();
  }
  // The entry sheet of the page that opens within 5 s, once it has settled; none when no page opens.
  ComposeSheet* openedSheet(QQuickView& view) {
    QQuickItem* page = item(view, "composePage", 5000);
    if (!page) return nullptr;
    settle(300);
    // The sheet object belongs to the page and goes away with it, so the pointer must not be used
    // after the page has closed.
    return page->findChild<ComposeSheet*>();
  }
  // Every shown item of that name, in tree order.
  static std::vector<QQuickItem*> itemsNamed(QQuickItem* from, const QString& name) {
    // Unlike the search for a single item, this one goes on below a match and cuts off hidden
    // branches at their top. An empty result means that nothing of that name is shown.
    std::vector<QQuickItem*> found;
    if (!from || !from->isVisible()) return found;
    if (from->objectName() == name) found.push_back(from);
    for (QQuickItem* child : from->childItems()) {
      const std::vector<QQuickItem*> below = itemsNamed(child, name);
      found.insert(found.end(), below.begin(), below.end());
    }
    return found;
  }
};

TEST_F(ComposeOpeningTest, AViewerIsToldAndNoSheetOpens) {
  QQuickView view;
  AppState& s = start(view);
  // Starts from this device's own person and changes only the role and the groups, so the state
  // still recognises the user among the members. The assertion below confirms that writing is
  // really refused before the key is pressed.
  Person viewer = s.members().meOf(s.currentBookId);
  viewer.role = MemberRole::viewer;
  viewer.permGroupIds.clear();
  s.members().setMembers(s.currentBookId, {viewer});
  ASSERT_FALSE(s.members().canWrite());
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  settle(300);
  EXPECT_FALSE(item(view, "composePage", 300));
  const auto shown = notices(view);
  EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("Viewers cannot record transactions")), shown.end());
}

TEST_F(ComposeOpeningTest, ABookWithoutAccountsAsksForOneFirst) {
  QQuickView view;
  AppState& s = start(view);
  // Removes only the accounts of the current book; those of other books would not count for an
  // entry here.
  std::erase_if(s.accounts, [&](const Account& a) { return a.bookId == s.currentBookId; });
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  settle(300);
  // Dialogs are popups, which are objects but not items, so the search through the item tree
  // cannot find them by name. They exist while closed too, hence the separate check of the visible
  // property.
  auto* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("noAccountDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->property("visible").toBool());
  EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Everyday accounts"));
  EXPECT_FALSE(item(view, "composePage", 200));
  QMetaObject::invokeMethod(dialog, "reject");
  settle(300);
  EXPECT_FALSE(item(view, "composePage", 200)) << "the sheet does not follow the dialog";
}

TEST_F(ComposeOpeningTest, ABookWhoseAccountsAreAllHiddenStillOpensTheSheet) {
  QQuickView view;
  AppState& s = start(view);
  // Hidden accounts still count as accounts of the book, so the question about a missing account
  // does not appear.
  for (Account& a : s.accounts) a.hidden = true;
  // Any page opens the sheet through the routes the shell serves.
  QQmlExpression open(qmlContext(shell(view)), shell(view), QStringLiteral("ComposeRoutes.openCompose()"));
  // The expression runs in the shell's own QML context, where the name ComposeRoutes can be
  // resolved. Errors in the script do not throw in C++; they are only reported through hasError.
  open.evaluate();
  ASSERT_FALSE(open.hasError()) << open.error().toString().toStdString();
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page);
  settle(200);
  // The sheet opens, but it does not preselect a hidden account, so the row stays blank.
  EXPECT_EQ(findItem(item(view, "accountRow"), "rowValue")->property("text").toString(), QString());
}

TEST_F(ComposeOpeningTest, DraggingTheDialogByItsTopStripStopsWith120PixelsInside) {
  QQuickView view;
  start(view);
  QMetaObject::invokeMethod(shell(view), "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page);
  settle(300);
  // Read anew on each call, because the page moves while the test runs.
  const auto left = [&] { return page->mapToScene(QPointF(0, 0)).x(); };
  const double before = left();
  QPoint at = page->mapToScene(QPointF(420, 20)).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, at);
  // 40 steps of 40 pixels add up to 1600, more than the window's width of 1280, so the drag is
  // sure to run into its limit. The pause after each step lets the window handle the move before
  // the next one.
  for (int step = 0; step < 40; ++step) {
    at.rx() -= 40;
    QTest::mouseMove(&view, at);
    settle(5);
  }
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
  settle(100);
  EXPECT_LT(left(), before - 200) << "the dialog follows the drag";
  // The page's left edge ends up far outside the window; adding its width gives the right edge,
  // which must stop 120 pixels in, give or take 2 for rounding.
  EXPECT_NEAR(left() + page->width(), 120, 2) << "120 pixels of the dialog stay inside the window";
}

TEST_F(ComposeOpeningTest, ANarrowWindowDocksThePadWhoseClearKeyDeletesOrClearsByHold) {
  QQuickView view;
  start(view, 420);
  QMetaObject::invokeMethod(shell(view), "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(item(view, "composePad"));
  settle(400);
  // The digits are typed as whole units, so the amount reads 123.00 before the clear key is
  // touched.
  for (const char c : std::string("123")) QTest::keyClick(&view, c);
  QQuickItem* amount = item(view, "composeAmount");
  QQuickItem* clear = item(view, "padClear");
  ASSERT_TRUE(amount && clear);
  ASSERT_EQ(amount->property("text").toString(), QStringLiteral("123.00"));
  const QPoint at = clear->mapToScene(QPointF(18, 18)).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, at);
  // 1400 ms stays just below the hold time of 1.5 s, so this still counts as a short press and
  // acts on release: 123 becomes 12.
  settle(1400);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
  settle(50);
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("12.00")) << "released before 1.5 s: one character";
  QTest::mousePress(&view, Qt::LeftButton, {}, at);
  // 1650 ms is past the hold time, and the amount is already cleared while the button is still
  // down.
  settle(1650);
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("0.00")) << "held 1.5 s: all of it";
  // A digit is typed before the button is let go so that the release has something to delete. Were
  // it treated as a short press, the 7 would vanish and the amount would read 0.00.
  QTest::keyClick(&view, '7');
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
  settle(50);
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("7.00")) << "the release after a hold deletes nothing";
}

TEST_F(ComposeOpeningTest, AnEditFromTheShellSavesInPlaceAndDeletesAfterTheQuestion) {
  QQuickView view;
  AppState& s = start(view);
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  // Posts the entry straight through the ledger, with two accounts of the book and no category, so
  // the test needs no sheet to create what it edits. The 990 cents must come back as 9.90 in the
  // edit.
  ASSERT_EQ(s.ledger().addTx(accounts[0].id, 990, std::nullopt, Clock::now(), TxType::transfer,
                    TxExtras{.toAccountId = accounts[1].id}),
            PostTxResult::posted);
  const QString id = QString::fromStdString(s.ledger().bookTx(s.currentBookId).at(0).id);
  QMetaObject::invokeMethod(shell(view), "openEditTx", Q_ARG(QVariant, id));
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  EXPECT_EQ(item(view, "composeAmount")->property("text").toString(), QStringLiteral("9.90"));
  EXPECT_FALSE(item(view, "composeAddAnother", 100)) << "an edit offers no second entry";
  click(view, item(view, "composeDelete"));
  auto* question = view.rootObject()->findChild<QObject*>(QStringLiteral("deleteDialog"));
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->property("visible").toBool());
  // Accepting through the dialog's own method stands in for a click on its button; the deletion
  // follows from the accepted dialog, and the edit page closes with it.
  QMetaObject::invokeMethod(question, "accept");
  settle(400);
  EXPECT_FALSE(s.ledger().txById(id.toStdString()));
  EXPECT_FALSE(item(view, "composePage", 200));
}

TEST_F(ComposeOpeningTest, ATransferToAnotherCurrencyWithFeesPostsWhatTheSheetShows) {
  QQuickView view;
  AppState& s = start(view);
  const std::string bookId = s.currentBookId;
  Account cny;
  cny.id = "acc-cny";
  cny.bookId = bookId;
  cny.name = "Wallet";
  cny.currency = "CNY";
  // Copied from the first account, so it lies in the same book and differs only in id, name and
  // currency.
  Account usd = cny;
  usd.id = "acc-usd";
  usd.name = "Dollars";
  usd.currency = "USD";
  s.accounts.push_back(cny);
  s.accounts.push_back(usd);
  // The accounts were added to the list directly while the window was already showing, so the
  // listeners have to be told before the pickers can offer them.
  s.notifyListeners();

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  click(view, item(view, "typeTab2"));
  click(view, item(view, "fromTitle"));
  click(view, item(view, "pickTile_acc-cny"));
  click(view, item(view, "toTitle"));
  click(view, item(view, "pickTile_acc-usd"));
  for (const char c : std::string("1000")) QTest::keyClick(&view, c);
  settle(100);
  // The second amount appears only when the two accounts differ in currency; it is the sum that
  // arrives.
  ASSERT_TRUE(item(view, "legAmount1")) << "two legs for two currencies";
  EXPECT_EQ(item(view, "legAmount0")->property("text").toString(), QStringLiteral("1,000.00"));

  click(view, item(view, "feeChip"));
  // A click on a percentage field sends the following keys there and no longer to the amount. Both
  // fees are set to 1 %, the first on the leg that leaves and the second on the leg that arrives.
  click(view, item(view, "feePct0"));
  QTest::keyClick(&view, '1');
  click(view, item(view, "feePct1"));
  QTest::keyClick(&view, '1');
  click(view, item(view, "legAmount0"));  // a press elsewhere ends the percentage entry
  // The shown amounts are read before Done because their items disappear with the sheet. The
  // exchange rate is not fixed in this test, so the arriving sum is compared with what was shown
  // and not with a constant.
  const QString toLeg = item(view, "legAmount1")->property("text").toString();
  const QString feeOut = item(view, "feeAmount0")->property("text").toString();
  const QString feeIn = item(view, "feeAmount1")->property("text").toString();
  EXPECT_EQ(feeOut, QStringLiteral("10.00"));
  EXPECT_TRUE(item(view, "worthLine")->property("text").toString().startsWith("Home · "));

  click(view, item(view, "composeDone"));
  settle(800);
  const std::vector<Tx> posted = s.ledger().bookTx(bookId);
  // One transfer and two expenses: each fee is posted as an entry of its own, on the account that
  // bears it.
  ASSERT_EQ(posted.size(), 3u);
  // Turns a shown amount into cents: "1,000.00" loses its comma, becomes 1000.0 and gives 100000.
  // Rounding is needed because most decimal fractions are inexact as a double.
  const auto units = [](QString shown) { return std::llround(shown.remove(',').toDouble() * 100); };
  // Type and account together identify each of the three entries, so the test does not depend on
  // the order in which the ledger returns them.
  const auto find = [&](TxType type, const std::string& account) {
    return std::find_if(posted.begin(), posted.end(),
                        [&](const Tx& tx) { return tx.type == type && tx.accountId == account; });
  };
  const auto transfer = find(TxType::transfer, "acc-cny");
  ASSERT_NE(transfer, posted.end());
  EXPECT_EQ(transfer->amountCents, 100000);
  EXPECT_EQ(transfer->toAmountCents, units(toLeg));
  const auto outFee = find(TxType::expense, "acc-cny");
  const auto inFee = find(TxType::expense, "acc-usd");
  ASSERT_NE(outFee, posted.end());
  ASSERT_NE(inFee, posted.end());
  EXPECT_EQ(outFee->amountCents, units(feeOut));
  EXPECT_EQ(inFee->amountCents, units(feeIn));
  // With 137.56 arriving, for example, 13756 cents divided by 100 give 137.56, which rounds to a
  // fee of 138 cents.
  EXPECT_EQ(inFee->amountCents, std::llround(units(toLeg) / 100.0)) << "1 % of the leg that arrives";
}

TEST_F(ComposeOpeningTest, AHeldPressOrARightClickOffersPasteAndAMovedPressDoesNothing) {
  QQuickView view;
  start(view);
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  QQuickItem* amount = item(view, "composeAmount");
  ASSERT_TRUE(amount);
  settle(300);
  // The sign and the grouping comma have to be understood by the paste, which turns this into the
  // amount 1,234.50.
  QGuiApplication::clipboard()->setText(QStringLiteral("¥1,234.50"));
  const QPoint at = amount->mapToScene(QPointF(20, amount->height() / 2)).toPoint();

  QTest::mousePress(&view, Qt::LeftButton, {}, at);
  for (int step = 1; step <= 4; ++step) {
    QTest::mouseMove(&view, at + QPoint(5 * step, 0));  // 20 pixels away: the press is dropped
    settle(20);
  }
  // Together with the pauses between the moves this is well past the 400 ms of a long press, so
  // only the movement can explain that no menu appears.
  settle(450);
  EXPECT_FALSE(item(view, "pasteMenuButton", 100)) << "a moved press is no long press";
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at + QPoint(20, 0));

  QTest::mousePress(&view, Qt::LeftButton, {}, at);
  // The button is let go after the hold time, and the menu stays open so that its button can be
  // clicked.
  settle(500);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
  QQuickItem* paste = item(view, "pasteMenuButton");
  ASSERT_TRUE(paste) << "held 400 ms";
  click(view, paste);
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("1,234.50"));

  QGuiApplication::clipboard()->setText(QStringLiteral("no amount here"));
  // A right click needs no hold; it offers the same paste button at the same place.
  QTest::mouseClick(&view, Qt::RightButton, {}, at);
  settle(200);
  click(view, item(view, "pasteMenuButton"));
  const auto shown = notices(view);
  EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("Can't read this amount")), shown.end());
  EXPECT_EQ(amount->property("text").toString(), QStringLiteral("1,234.50")) << "a refused paste changes nothing";
}

// Two members share the state: this device applies as a plain member, then acts
// as the book's owner, whose inbox receives the application.
TEST_F(ComposeOpeningTest, AMembersReimbursementReachesTheOwnersInbox) {
  QQuickView view;
  AppState& s = start(view);
  const std::string bookId = s.currentBookId;
  // The reimbursement tab is offered only in a book that has the feature, so it is switched on
  // before the sheet opens.
  BookFeatures features;
  features.reimburse = true;
  access().features()[bookId] = features;
  // The member needs all three rights here: the use of the accounts, the recording of expenses and
  // the filing of reimbursements. They hang on a group, which the member refers to by its id.
  PermissionGroupChanges rights;
  rights.allAccounts = true;
  rights.addExpense = true;
  rights.addReimburse = true;
  PermissionGroup group;
  group.id = "g-staff";
  group.bookId = bookId;
  access().groups().push_back(group.copyWith(rights));
  Person member;
  // Using the device's id makes this member the current user; the owner gets an id that no device
  // has yet.
  member.id = s.device.deviceId;
  member.role = MemberRole::member;
  member.permGroupIds = {"g-staff"};
  Person owner;
  owner.id = "m-owner";
  owner.role = MemberRole::owner;
  s.members().setMembers(bookId, {owner, member});
  ReimbursePayee payee;
  payee.id = "p-li";
  payee.name = "Li Lei";
  // With a single saved payee the sheet fills the row by itself, as the check after the tab click
  // shows.
  s.reimbursePayees = {payee};

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  // The tab's object name ends in the number of the enum value, so it is built from the enum and
  // follows it if the values are reordered.
  click(view, item(view, "docTab" + QString::number(static_cast<int>(BookDocKind::reimburse))));
  EXPECT_EQ(findItem(item(view, "payeeRow"), "rowValue")->property("text").toString(), QStringLiteral("Li Lei"));
  EXPECT_FALSE(item(view, "composeAddAnother", 100)) << "an application offers no Add another";
  for (const char c : std::string("50")) QTest::keyClick(&view, c);
  click(view, item(view, "composeDone"));
  settle(600);

  const std::vector<BookDoc> docs = s.docDesk().docsOf(bookId);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].kind, BookDocKind::reimburse);
  // The typed 50 is in whole units and is stored as 5000 cents.
  EXPECT_EQ(docs[0].amountCents, 5000);
  EXPECT_EQ(docs[0].payeeId, "p-li");
  const auto shown = notices(view);
  EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("Submitted, waiting")), shown.end());
  EXPECT_FALSE(item(view, "composePage", 200)) << "the sheet closes after submitting";
  EXPECT_EQ(s.docInbox().inboxCount(bookId), 0) << "nothing for the applicant to act on";

  // Changing the device's id makes the same state answer as the owner. No document is touched in
  // between, so the count goes from 0 to 1 only because someone else is asking.
  s.device.deviceId = "m-owner";
  EXPECT_EQ(s.docInbox().inboxCount(bookId), 1);
}


TEST_F(ComposeOpeningTest, ThePayeeRowOpensTheSavedPayeesAndTheOnePickedShowsOnTheSheet) {
  QQuickView view;
  AppState& s = start(view);
  BookFeatures features;
  features.reimburse = true;
  access().features()[s.currentBookId] = features;
  ReimbursePayee li;
  li.id = "p-li";
  li.name = "Li Lei";
  ReimbursePayee han;
  han.id = "p-han";
  han.institution = "Bank <b>of</b> Ningbo";
  han.name = "Han Meimei";
  han.note = "Salary card";
  // Two payees are saved and the second one is picked below, so the result cannot come from simply
  // taking the first in the list.
  s.reimbursePayees = {li, han};

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  click(view, item(view, "docTab" + QString::number(static_cast<int>(BookDocKind::reimburse))));
  QQuickItem* row = item(view, "payeeRow");
  ASSERT_TRUE(row);
  click(view, row);
  QObject* popup = view.rootObject()->findChild<QObject*>(QStringLiteral("payeePopup"));
  // The opened property becomes true only when the popup has finished opening, which the pause
  // inside the click allows for.
  ASSERT_TRUE(popup && popup->property("opened").toBool()) << "a click on the payee row opens the payees";
  QQuickItem* choice = item(view, "payee_p-han");
  ASSERT_TRUE(choice);
  std::vector<QQuickItem*> texts;
  collectTexts(choice, texts);
  ASSERT_FALSE(texts.empty());
  // The label puts the institution before the name with a blank between them. Its tags must
  // survive as characters here, in the row and in the other texts of the choice.
  EXPECT_EQ(texts.front()->property("text").toString(), QStringLiteral("Bank <b>of</b> Ningbo Han Meimei"));
  for (QQuickItem* text : texts) EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);

  click(view, choice);
  EXPECT_FALSE(popup->property("opened").toBool()) << "a pick closes the payees";
  // The row found before the popup opened can still be used, since the sheet stays in place
  // underneath.
  EXPECT_EQ(findItem(row, "rowValue")->property("text").toString(), QStringLiteral("Bank <b>of</b> Ningbo Han Meimei"));
  for (const char c : std::string("12")) QTest::keyClick(&view, c);
  click(view, item(view, "composeDone"));
  settle(600);
  const std::vector<BookDoc> docs = s.docDesk().docsOf(s.currentBookId);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].payeeId, "p-han") << "the payee picked is the one submitted";
}

// A member without a saved payee adds one from the payees over the entry: the
// typed amount and reason are still there afterwards, the new payee is listed at
// once, and adding it does not choose it.
class ComposePayeeAddTest : public ComposeOpeningTest, public ::testing::WithParamInterface<int> {};

TEST_P(ComposePayeeAddTest, APayeeAddedFromThePayeesKeepsTheTypedReimbursement) {
  QQuickView view;
  // The parameter is the window's width, so the whole path is checked in both layouts.
  AppState& s = start(view, GetParam());
  BookFeatures features;
  features.reimburse = true;
  access().features()[s.currentBookId] = features;
  // Starts without a payee, so the list shows its empty hint and the row has nothing to fill in by
  // itself.
  s.reimbursePayees.clear();

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ComposeSheet* sheet = openedSheet(view);
  ASSERT_TRUE(sheet);
  click(view, item(view, "docTab" + QString::number(static_cast<int>(BookDocKind::reimburse))));
  for (const char c : std::string("88")) QTest::keyClick(&view, c);
  // The click moves the keys from the amount to the reason. Both values are asserted now, so a
  // later difference can only come from adding the payee.
  click(view, item(view, "composeNote"));
  for (const char c : std::string("Taxi home")) QTest::keyClick(&view, c);
  settle(100);
  ASSERT_EQ(sheet->amountExpr(), QStringLiteral("88"));
  ASSERT_EQ(sheet->note(), QStringLiteral("Taxi home"));

  click(view, item(view, "payeeRow"));
  QObject* popup = view.rootObject()->findChild<QObject*>(QStringLiteral("payeePopup"));
  ASSERT_TRUE(popup && popup->property("opened").toBool());
  ASSERT_TRUE(item(view, "noPayees"));
  click(view, item(view, "addPayee"));
  ASSERT_TRUE(item(view, "payeeEditPage"));
  settle(300);
  for (const auto& [field, typed] : {std::pair{"payeeInstitutionField", "City Bank"}, {"payeeNameField", "Ann Lee"}}) {
    click(view, item(view, QString::fromLatin1(field)));
    for (const char* c = typed; *c; ++c) QTest::keyClick(&view, *c);
  }
  click(view, item(view, "savePayee"));
  // The edit page closes some time after the click, so its disappearance is awaited before the
  // state is read.
  ASSERT_TRUE(settleUntil([&] { return !findItem(view.contentItem(), "payeeEditPage"); }));
  ASSERT_EQ(s.reimbursePayees.size(), 1u);
  // The id is given when the payee is saved, so it is taken from the state and used to find the
  // new row.
  const std::string payeeId = s.reimbursePayees[0].id;

  EXPECT_TRUE(popup->property("opened").toBool()) << "the payees stay open beneath";
  ASSERT_TRUE(item(view, QString::fromStdString("payee_" + payeeId))) << "the new payee is listed at once";
  EXPECT_FALSE(item(view, "noPayees", 50));
  EXPECT_EQ(sheet->payeeLabel(), QString()) << "adding chooses nothing";
  EXPECT_EQ(sheet->amountExpr(), QStringLiteral("88"));
  EXPECT_EQ(sheet->note(), QStringLiteral("Taxi home"));

  // Since adding left the payee unchosen, the row is clicked as a separate step; only then does
  // the document carry this id.
  click(view, item(view, QString::fromStdString("payee_" + payeeId)));
  click(view, item(view, "composeDone"));
  ASSERT_TRUE(settleUntil([&] { return s.docDesk().docsOf(s.currentBookId).size() == 1; }));
  const BookDoc doc = s.docDesk().docsOf(s.currentBookId).front();
  EXPECT_EQ(doc.amountCents, 8800);
  EXPECT_EQ(doc.reason, "Taxi home");
  EXPECT_EQ(doc.payeeId, payeeId);
}
// At 420 pixels the pad is docked, at 1280 the sheet is a dialog.
INSTANTIATE_TEST_SUITE_P(NarrowAndWide, ComposePayeeAddTest, ::testing::Values(420, 1280));

TEST_F(ComposeOpeningTest, AFormSavedAsAShortcutFillsTheNextEntryFromTheQuickTab) {
  QQuickView view;
  AppState& s = start(view);
  const std::string bookId = s.currentBookId;
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  // The form is switched to a transfer, and that type is what the saved shortcut has to bring back
  // later.
  click(view, item(view, "typeTab2"));
  click(view, item(view, "composeSaveShortcut"));
  QObject* prompt = view.rootObject()->findChild<QObject*>(QStringLiteral("namePrompt"));
  QQuickItem* field = item(view, "namePromptField");
  ASSERT_TRUE(prompt && field);
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("Transfer")) << "a transfer proposes its type";
  // The proposed name is replaced through the field's property and the prompt is submitted by its
  // own function, so no key presses are involved in this step.
  field->setProperty("text", QStringLiteral("To savings"));
  QMetaObject::invokeMethod(prompt, "submit");
  settle(400);
  const std::vector<ComposeShortcut> saved = s.choices().shortcutsOf(bookId);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "To savings");
  EXPECT_EQ(saved[0].type, TxType::transfer);
  ASSERT_TRUE(startAnotherEntry(view));
  // A new entry starts where the last one ended, which was a transfer. Going back to an expense
  // first makes sure that the transfer accounts seen at the end come from the shortcut.
  click(view, item(view, "typeTab0"));
  click(view, item(view, "quickTab"));
  EXPECT_FALSE(item(view, "composeDone", 100)) << "the list replaces the form and its bar";
  click(view, item(view, "shortcut_" + QString::fromStdString(saved[0].id)));
  EXPECT_TRUE(item(view, "transferAccounts")) << "the shortcut's transfer is back in the form";
}

// The whole road of a drop: the host's inbox copies the files and lists them,
// the shell queues and acknowledges them, the user chooses which of the books
// this device may write to takes them, and a new entry sheet opens there with
// them attached; leaving it asks first.
// A dropped batch with nothing that can be attached asks the user, who discards it.
TEST_F(ComposeOpeningTest, ADroppedBatchWithNothingToAttachIsDiscardedFromItsQuestion) {
  QTemporaryDir dir;
  queueIn(dir);
  const std::filesystem::path inboxFolder = dir.filePath(QStringLiteral("inbox")).toStdString();
  QQuickView view;
  // The channel is created before the application is shown in the view. Its inbox and the queue
  // are two separate folders, so a file passes through both.
  DropInboxChannel host(inboxFolder, view);
  start(view);
  settle(300);
  const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
  QFile file(empty);
  // Opened and closed without writing, which leaves a file of zero bytes: it exists and can be
  // dropped, but it cannot be attached.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(empty)});
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Sending is synchronous and does not take ownership, so the event and its data may live on the
  // stack of the test.
  QCoreApplication::sendEvent(&view, &drop);

  QQuickItem* discard = item(view, "shareEmptyBatchDiscard", 5000);
  ASSERT_TRUE(discard) << "the user is asked what to do with the batch";
  EXPECT_FALSE(item(view, "composePage", 100)) << "no entry opens for files that cannot be attached";
  click(view, discard);
  auto* intake = intakeOf(view);
  ASSERT_TRUE(intake && intake->queue());
  // The queue is emptied after the click returns, so the test waits for it and does not read it
  // just once.
  EXPECT_TRUE(settleUntil([&] { return intake->queue()->items().empty(); })) << "the batch is discarded";
  EXPECT_FALSE(item(view, "shareEmptyBatchDiscard", 300)) << "the question closes";
}

TEST_F(ComposeOpeningTest, FilesDroppedOnTheWindowGoToTheChosenBookIntoANewEntry) {
  QTemporaryDir dir;
  const std::filesystem::path queueFolder = queueIn(dir);
  const std::filesystem::path inboxFolder = dir.filePath(QStringLiteral("inbox")).toStdString();
  QQuickView view;
  DropInboxChannel host(inboxFolder, view);
  AppState& s = start(view);
  const std::string home = s.currentBookId;
  for (const char* name : {"Trip", "Shop"}) addBookWithCash(s, name);
  // Makes the first book the current one before the files arrive, so the later switch to Trip must
  // come from the user's choice.
  s.opening().requestBook(home);
  settle(300);
  ASSERT_EQ(s.books.size(), 3u);
  // New books are appended: index 0 is the wizard's book, 1 is Trip and 2 is Shop.
  const std::string trip = s.books[1].id;
  // In the first book this device now only views.
  Person viewer;
  // A member who belongs to no permission group has no right to record anything. That takes the
  // first book out of the choice and leaves two, which is enough for the question to be asked.
  viewer.id = s.device.deviceId;
  viewer.role = MemberRole::member;
  access().members()[home] = {viewer};
  s.notifyListeners();
  settle(300);

  QList<QUrl> urls;
  for (const char* name : {"a.pdf", "b.txt", "c.csv"}) urls.push_back(QUrl::fromLocalFile(smallFile(dir, name)));
  QMimeData mime;
  mime.setUrls(urls);
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &drop);

  QQuickItem* tripCard = item(view, QString::fromStdString("shareBook-" + trip), 5000);
  ASSERT_TRUE(tripCard) << "two books could take the files: the user chooses";
  EXPECT_FALSE(item(view, QString::fromStdString("shareBook-" + home), 100)) << "not a book this device only views";
  EXPECT_FALSE(item(view, "composePage", 100)) << "nothing opens before the choice";
  click(view, tripCard);

  ComposeSheet* sheet = openedSheet(view);
  ASSERT_TRUE(sheet) << "the chosen book opens with a new entry";
  EXPECT_EQ(s.currentBookId, trip);
  // The files are attached after the sheet has opened, so the test waits until it holds them
  // before counting.
  EXPECT_TRUE(settleUntil([&] { return sheet->holdsSharedFiles(); }));
  EXPECT_EQ(sheet->sharedPaths().size(), 3u) << "all three files are attached to the new entry";
  for (const std::string& path : sheet->sharedPaths()) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), queueFolder) << "the sheet reads the queue's copies";
  }
  // The host keeps its copies until the shell confirms that they are queued; an empty inbox
  // therefore shows that the confirmation arrived.
  EXPECT_TRUE(std::filesystem::is_empty(inboxFolder)) << "acknowledged: the host deleted its copies";
  auto* intake = intakeOf(view);
  ASSERT_TRUE(intake && intake->queue());
  // From here on the sheet is responsible for the three copies and the queue no longer lists them,
  // although the files are still in its folder.
  EXPECT_TRUE(settleUntil([&] { return intake->queue()->items().empty(); })) << "the sheet took the whole batch";

  click(view, item(view, "composeClose"));
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page);
  // The dialog is a popup and belongs to the page, so it is searched for among the page's objects.
  auto* dialog = page->findChild<QObject*>(QStringLiteral("leaveDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->property("opened").toBool()) << "leaving with the files asks first";
  click(view, item(view, "leaveRemove"));
  settle(300);
  EXPECT_FALSE(item(view, "composePage", 300)) << "removed: the sheet closes";
  // The copies are deleted after the page has closed, so the folder is looked at only after
  // another pause.
  settle(300);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(queueFolder)) {
    // The queue's own list stays in the folder and does not count as a leftover copy. Comparing
    // only the beginning also passes over names that extend it with a suffix.
    if (!entry.path().filename().string().starts_with("pending.json")) left.push_back(entry.path().string());
  }
  EXPECT_TRUE(left.empty()) << "the released copies are deleted";
  EXPECT_TRUE(QFile::exists(urls[0].toLocalFile())) << "the user's own file stays where it was";
  EXPECT_TRUE(s.ledger().bookTx(s.currentBookId).empty());
}

// Files kept for another book reach an entry sheet open in this one: a typed
// entry stays open with what was typed, an untouched sheet steps back; either
// way the notice stays until the user goes on from its action, which opens the
// files' book with a new entry holding them.
TEST_F(ComposeOpeningTest, FilesForAnotherBookWaitForTheOpenSheetAndGoOnFromTheNotice) {
  QTemporaryDir dir;
  queueIn(dir);
  QQuickView view;
  AppState& s = start(view);
  const std::string home = s.currentBookId;
  addBookWithCash(s, "Trip");
  s.opening().requestBook(home);
  settle(300);
  const std::string trip = s.books[1].id;
  auto* intake = intakeOf(view);
  auto* notices = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
  ASSERT_TRUE(intake && intake->queue() && notices);
  const QString kept = QStringLiteral("Attachments kept. Continue when ready.");
  // Counts the notices instead of looking for one, so a second copy of the same notice would fail
  // the test. A duration of 0 marks a notice that does not go away by itself.
  auto keptNotices = [&] {
    int count = 0;
    for (const NoticeItem& notice : notices->items()) {
      if (notice.text == kept && notice.action == QStringLiteral("Pending attachments") && notice.durationMs == 0) ++count;
    }
    return count;
  };

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page);
  settle(300);
  auto* typed = page->findChild<ComposeSheet*>();
  ASSERT_TRUE(typed);
  for (const char key : {'4', '2'}) QTest::keyClick(&view, key);
  settle(100);
  ASSERT_EQ(typed->amountExpr(), "42");
  // Hands the file to the queue directly, addressed to the other book while this book's sheet is
  // open. A typed amount is what keeps that sheet from being closed.
  runToEnd(intake->queue()->receive({smallFile(dir, "receipt.pdf").toStdString()}, trip, false));
  settle(500);
  EXPECT_TRUE(item(view, "composePage", 100)) << "a typed entry is not closed under the user";
  EXPECT_EQ(typed->amountExpr(), "42");
  EXPECT_EQ(s.currentBookId, home);
  EXPECT_EQ(keptNotices(), 1);

  // The user leaves that entry and starts another, untouched one.
  ASSERT_TRUE(startAnotherEntry(view));
  // The first use of the action finds an untouched sheet in the way. It closes that sheet and puts
  // the notice back but does not change the book; only the second use goes on to Trip.
  click(view, item(view, "noticeAction"));
  settle(500);
  EXPECT_FALSE(item(view, "composePage", 200)) << "nothing typed: the sheet steps back";
  EXPECT_EQ(s.currentBookId, home);
  EXPECT_EQ(keptNotices(), 1) << "the notice is back, once";

  click(view, item(view, "noticeAction"));
  ComposeSheet* sheet = openedSheet(view);
  ASSERT_TRUE(sheet) << "going on opens the files' book with a new entry";
  EXPECT_EQ(s.currentBookId, trip);
  // The page can be there before its files are, so the list is awaited before it is compared.
  settleUntil([&] { return !sheet->fileNames().isEmpty(); });
  EXPECT_EQ(sheet->fileNames(), QStringList{"receipt.pdf"});
  EXPECT_TRUE(settleUntil([&] { return intake->queue()->items().empty(); }));
}

// Files waiting for the book, taken from the badge: the pending dialog shows
// them, a thumbnail previews one, three chosen read "Add (3)", and adding them
// opens a new entry holding those three while the fourth keeps waiting.
TEST_F(ComposeOpeningTest, TheBadgeOpensThePendingFilesAndThreeChosenGoIntoANewEntry) {
  QTemporaryDir dir;
  queueIn(dir);
  QQuickView view;
  AppState& s = start(view);
  auto* intake = intakeOf(view);
  ASSERT_TRUE(intake && intake->queue());
  intake->setPaused(true);  // as after an earlier notice: the files wait for the user
  std::vector<std::string> sources;
  // A real picture is saved so that there is something to preview; the other three files hold a
  // single byte.
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("photo.png"))));
  sources.push_back(dir.filePath(QStringLiteral("photo.png")).toStdString());
  for (const char* name : {"a.pdf", "b.txt", "c.csv"}) sources.push_back(smallFile(dir, name).toStdString());
  runToEnd(intake->queue()->receive(sources, s.currentBookId, false));
  settle(300);
  ASSERT_EQ(intake->pendingCount(), 4);

  click(view, item(view, "sharePendingBadge"));
  QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("pendingShareDialog"));
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->property("opened").toBool());
  // The preview's name is built from the path of the queue's copy and not from the source path.
  // The photo was received first, so it is the first path of the first item.
  const QString photoCopy = QString::fromStdString(intake->queue()->first()->paths[0]);
  click(view, item(view, "preview-" + photoCopy));
  EXPECT_TRUE(item(view, "previewPager", 3000)) << "a thumbnail previews its file";
  // Escape must close only the preview. The dialog beneath has to stay open, because the choice is
  // made there.
  QTest::keyClick(&view, Qt::Key_Escape);
  settle(400);
  ASSERT_FALSE(item(view, "previewPager", 100));
  ASSERT_TRUE(dialog->property("opened").toBool());

  // The rows are searched in the whole window, since the dialog's contents are drawn outside the
  // page that opened it.
  const auto rows = [&] { return itemsNamed(view.contentItem(), QStringLiteral("pendingRow")); };
  ASSERT_EQ(rows().size(), 4u);
  // A choice draws the rows again: each row is looked up afresh.
  for (std::size_t i = 1; i < 4; ++i) click(view, rows().at(i));
  QQuickItem* add = item(view, "pendingAdd");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->property("text").toString(), QStringLiteral("Add (3)"));
  click(view, add);

  ComposeSheet* sheet = openedSheet(view);
  ASSERT_TRUE(sheet) << "the chosen files open a new entry";
  settleUntil([&] { return sheet->fileNames().size() == 3; });
  // The order must match the order in which the files were received.
  EXPECT_EQ(sheet->fileNames(), (QStringList{"a.pdf", "b.txt", "c.csv"}));
  // The queue lets go of the taken files once the sheet holds them, on a worker.
  settleUntil([&] { return intake->pendingCount() == 1; });
  EXPECT_EQ(intake->pendingCount(), 1) << "the photo keeps waiting";
}

TEST_F(ComposeOpeningTest, ClosingTheSheetGivesTheKeysBackToTheShell) {
  QQuickView view;
  start(view);
  // One round would not be enough: the second Ctrl+N works only if closing the first sheet gave
  // the keyboard focus back to the shell.
  for (int round = 0; round < 2; ++round) {
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(item(view, "composePage")) << "round " << round;
    settle(300);
    QTest::keyClick(&view, Qt::Key_Escape);
    settle(400);
    ASSERT_FALSE(item(view, "composePage", 200)) << "round " << round;
  }
}

// Typed line by line, the note grows with its text up to six lines; past them
// the row keeps its height and the line being typed scrolls into view inside it.
TEST_F(ComposeOpeningTest, TheNoteGrowsToSixLinesThenScrollsInside) {
  QQuickView view;
  start(view);
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  QQuickItem* note = item(view, "composeNote");
  QQuickItem* row = item(view, "noteRow");
  ASSERT_TRUE(note && row);
  click(view, note);
  // Without the focus the Return key would act on the amount instead of starting a new line in the
  // note.
  ASSERT_TRUE(note->hasActiveFocus());
  std::vector<double> heights;  // the row's height with 1, 2, ... lines
  for (int line = 1; line <= 10; ++line) {
    if (line > 1) QTest::keyClick(&view, Qt::Key_Return);
    for (const QChar c : QStringLiteral("line %1").arg(line)) QTest::keyClick(&view, c.toLatin1());
    settle(50);
    heights.push_back(row->height());
    // The cursor's rectangle is in the note's own coordinates. Mapping it to the row takes the
    // scroll position into account, so both edges can be compared with the visible height.
    const QRectF cursor = note->property("cursorRectangle").toRectF();
    const QPointF bottom = note->mapToItem(row, cursor.bottomLeft());
    EXPECT_GE(note->mapToItem(row, cursor.topLeft()).y(), 0) << line << " lines: the typed line is in view";
    EXPECT_LE(bottom.y(), row->height()) << line << " lines: the typed line is in view";
  }
  // Ten lines are joined by nine line breaks, so no Return was lost once the text began to scroll.
  EXPECT_EQ(note->property("text").toString().count(QLatin1Char('\n')), 9);
  EXPECT_GT(heights[2], heights[0]) << "three lines are taller than one";
  // The list counts from 0: entry 5 is the height with six lines and entry 4 the height with five.
  // From seven lines on each height must equal that of six.
  EXPECT_GT(heights[5], heights[4]) << "the sixth line still grows the row";
  for (int lines = 7; lines <= 10; ++lines) EXPECT_EQ(heights[lines - 1], heights[5]) << lines << " lines";
}

TEST_F(ComposeOpeningTest, AnEditsWorthLineShowsOnlyWhatTheEditChanges) {
  QQuickView view;
  AppState& s = start(view);
  const std::string bookId = s.currentBookId;
  std::optional<std::string> leaf;
  for (const Category& c : s.categoriesOf(bookId)) {
    // The loop does not stop at a match, so the last expense leaf of the book is used.
    if (c.type == TxType::expense && !c.isParent) leaf = c.id;
  }
  ASSERT_TRUE(leaf);
  const std::vector<Account> accounts = s.accountsOf(bookId);
  ASSERT_EQ(s.ledger().addTx(accounts[0].id, 1500, leaf, Clock::now(), TxType::expense), PostTxResult::posted);
  const QString id = QString::fromStdString(s.ledger().bookTx(bookId).at(0).id);
  QMetaObject::invokeMethod(shell(view), "openEditTx", Q_ARG(QVariant, id));
  QQuickItem* page = item(view, "composePage");
  ASSERT_TRUE(page);
  settle(300);
  // Searched among the page's objects and not by visibility, because the item may be hidden while
  // it has nothing to say.
  auto* change = page->findChild<QQuickItem*>(QStringLiteral("worthChange"));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->property("text").toString(), QString()) << "the unchanged entry changes nothing";
  // The first key replaces the amount, so 18 takes the place of 15. An expense higher by 3 lowers
  // the worth by 3, which reads (-3).
  for (const char c : std::string("18")) QTest::keyClick(&view, c);
  settle(100);
  EXPECT_EQ(change->property("text").toString(), QStringLiteral(" (-3)"));
  EXPECT_TRUE(change->isVisible());
}

// Import folders like the engine's, except that the installation's folder is
// replaced by a copy of it (links) that lacks one module.
QStringList importPathsWithout(const QStringList& paths, const QString& module, const QString& into) {
  const QString installed = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
  // Creates real folders only along the way to the module and links everything else whole. For
  // Qt/labs/folderlistmodel the folders Qt and Qt/labs are created and walked, folderlistmodel is
  // skipped, and each other entry becomes one link.
  const std::function<void(const QString&, const QString&)> mirror = [&](const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      const QString relative = QDir(installed).relativeFilePath(entry.filePath());
      if (relative == module) continue;
      const QString target = QDir(to).filePath(entry.fileName());
      // The added slash makes the comparison stop at whole folder names, so a folder whose name
      // merely begins like a part of the path is linked and not walked.
      if (entry.isDir() && module.startsWith(relative + QLatin1Char('/'))) {
        mirror(entry.filePath(), target);
      } else {
        QFile::link(entry.filePath(), target);
      }
    }
  };
  mirror(installed, into);
  QStringList result;
  // Only the installed folder is exchanged and it keeps its place in the list, because the engine
  // searches the paths in order.
  for (const QString& path : paths) result << (QDir(path) == QDir(installed) ? into : path);
  return result;
}

TEST_F(ComposeOpeningTest, AFileDialogThatCannotLoadIsANoticeAndTheTypedEntryStays) {
  QTemporaryDir folder;
  // The engine is declared before the view, which uses it without owning it and so has to be
  // destroyed first. The import paths are set before any QML is loaded, as a module found earlier
  // would stay available.
  QQmlEngine engine;
  engine.setImportPathList(importPathsWithout(engine.importPathList(), QStringLiteral("Qt/labs/folderlistmodel"),
                                              folder.filePath(QStringLiteral("qml"))));
  // A module another test of this process already loaded stays registered whatever the
  // import paths say; the test then proves nothing here, and its run alone covers it.
  QQmlComponent probe(&engine);
  probe.setData("import Qt.labs.folderlistmodel\nFolderListModel {}", QUrl());
  // The probe becomes ready only when its import can be resolved, and that would mean the missing
  // module is not missing after all.
  if (probe.isReady()) GTEST_SKIP() << "the folder list module was loaded earlier in this process";
  QQuickView view(&engine, nullptr);
  start(view);
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(item(view, "composePage"));
  settle(300);
  for (const char c : std::string("42")) QTest::keyClick(&view, c);
  click(view, item(view, "composeAttach"));
  click(view, item(view, "attachSheetChoose"));  // the attachment sheet's own picker button
  const auto shown = notices(view);
  // The failure has to reach the user as a notice, while the sheet and its typed 42 remain as they
  // were.
  EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("Can't open the file picker")), shown.end());
  ASSERT_TRUE(item(view, "composePage", 200)) << "the sheet stays open";
  EXPECT_EQ(item(view, "composeAmount")->property("text").toString(), QStringLiteral("42.00"));
}

// --- the dark theme: every text stands out from what is behind it -----------------

double luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The order of the two colours does not matter. Equal colours give 1, and white on black gives
// 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor from being zero.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the area have: what a text there stands on.
QColor backdrop(const QImage& shot, const QRect& area) {
  // Letters cover fewer pixels of their box than the ground they stand on, so the most frequent
  // colour is the ground. The area must not be empty and must lie inside the picture; the caller
  // sees to both.
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // The alpha bits are forced to full, so pixels of equal colour are counted together. The right
    // and bottom edges of a QRect belong to it, hence the inclusive comparisons.
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  }
  return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                         })->first);
}

// The part of the item on screen: its box cut by every clipping item above it.
QRect shownArea(const QQuickItem* item) {
  // All boxes are brought into scene coordinates before they are cut, so items at different depths
  // can be compared. An item scrolled fully out of a clipping parent ends up with an empty area,
  // and a partial pixel at an edge is rounded outwards.
  QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
    if (above->clip()) area &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
  }
  return area.toAlignedRect();
}

// Asks for a string and a colour, so it also finds input fields, which have no text format. A
// control without a colour of its own is passed over, but the label inside it is still reached
// through its children.
void collectLabels(QQuickItem* from, std::vector<QQuickItem*>& out) {
  if (!from || !from->isVisible()) return;
  const QVariant text = from->property("text"), color = from->property("color");
  if (text.typeId() == QMetaType::QString && color.typeId() == QMetaType::QColor) out.push_back(from);
  for (QQuickItem* child : from->childItems()) collectLabels(child, out);
}

// The texts of the sheet, or of its open popup (which covers the sheet), whose
// colour stands out less than 3:1 from what is behind them, with their ratio.
std::vector<std::string> faintTexts(QQuickView& view, QQuickItem* page) {
  std::vector<QQuickItem*> labels;
  for (QObject* popup : page->findChildren<QObject*>()) {
    // The popup class is private to Qt Quick Templates, so it is recognised by its name. A popup
    // that is not fully open is left out, because its colours would still be changing.
    if (!popup->inherits("QQuickPopup") || !popup->property("opened").toBool()) continue;
    // A popup's contents are not children of the page in the item tree, so its three parts are
    // read from its properties. A part that is not set comes back as null, which the collector
    // accepts.
    for (const char* part : {"header", "contentItem", "footer"}) {
      collectLabels(popup->property(part).value<QQuickItem*>(), labels);
    }
  }
  // The page's own texts are measured only when no popup gave any; behind an open popup they are
  // covered, and the picture would show something else at their place.
  if (labels.empty()) collectLabels(page, labels);
  const QImage shot = view.grabWindow();
  std::vector<std::string> faint;
  for (QQuickItem* label : labels) {
    const QString text = label->property("text").toString().trimmed();
    const QColor color = label->property("color").value<QColor>();
    const QRect area = shownArea(label) & shot.rect();
    // The colour as given, not faded by opacity: a wheel fades its far rows on purpose.
    const double alpha = color.alphaF();
    // Icon glyphs (private-use code points) wear the colours of records, not of the theme.
    const bool glyph = text.size() == 1 && text.at(0).unicode() >= 0xE000 && text.at(0).unicode() <= 0xF8FF;
    // Skips what cannot be measured or seen: glyphs, empty texts, a lone zero-width space, boxes
    // scrolled out or under two pixels in one direction, and colours that are almost fully
    // transparent.
    if (glyph || text.isEmpty() || text == QChar(0x200B) || area.width() < 2 || area.height() < 2 || alpha < 0.05) continue;
    const QColor behind = backdrop(shot, area);
    // Works out the colour that reaches the eye when a translucent text lies on its ground. White
    // at half alpha on black, for example, gives a middle grey of 0.5 in each channel.
    const QColor shown = QColor::fromRgbF(alpha * color.redF() + (1 - alpha) * behind.redF(),
                                          alpha * color.greenF() + (1 - alpha) * behind.greenF(),
                                          alpha * color.blueF() + (1 - alpha) * behind.blueF());
    const double ratio = contrastRatio(shown, behind);
    // The ratio is kept beside the text, so a failed comparison names the text and shows how far
    // it falls short.
    if (ratio < 3.0) faint.push_back(text.toStdString() + " " + std::to_string(ratio));
  }
  return faint;
}

TEST_F(ComposeOpeningTest, InTheDarkThemeEveryTextOfTheSheetStandsOutFromWhatIsBehindIt) {
  QQuickView view;
  AppState& s = start(view);
  // The scripts below pick this account by its id, and its foreign currency brings the second leg
  // of a transfer into view.
  Account usd;
  usd.id = "acc-usd";
  usd.bookId = s.currentBookId;
  usd.name = "Dollars";
  usd.currency = "USD";
  s.accounts.push_back(usd);
  BookFeatures features;
  // Without this feature there would be no collection tab for its step to find.
  features.collect = true;
  access().features()[s.currentBookId] = features;
  ASSERT_EQ(s.ledger().addTx(usd.id, 990, std::nullopt, Clock::now(), TxType::transfer,
                    TxExtras{.toAccountId = s.accountsOf(s.currentBookId).at(0).id}),
            PostTxResult::posted);
  const QString edited = QString::fromStdString(s.ledger().bookTx(s.currentBookId).at(0).id);
  s.notifyListeners();
  // The theme is switched on the running window, and the pause lets the colours finish changing
  // before anything is measured.
  view.rootObject()->setProperty("darkTheme", true);
  settle(600);

  // One state of the sheet to measure. The name labels failures and also selects the step that
  // opens the delete question; an edit ignores the new-entry route and opens the transfer posted
  // above.
  struct Step {
    const char* name;
    int width;
    bool edit;
    const char* script;  // run on the page
  };
  // In this order: a new entry starts where the last one ended.
  const Step steps[] = {
      {"expense", 1280, false, "['1','2','+','3'].forEach(k => sheet.pressKey(k)); sheet.openPicker(2); sheet.pick('acc-usd')"},
      {"category picker", 1280, false, "openPicker(1)"},
      {"account picker", 1280, false, "openPicker(2)"},
      {"day", 1280, false, "openWhen()"},
      {"members", 1280, false, "openMembers()"},
      {"edit", 1280, true, "0"},
      {"delete question", 1280, true, "0"},
      {"pad", 420, false, "['4','5','*','2'].forEach(k => sheet.pressKey(k))"},
      {"transfer", 1280, false, "sheet.setType(2); sheet.openPicker(3); sheet.pick('acc-usd'); sheet.pressKey('9');"
                                "sheet.setFeesOn(true); sheet.focusFeePct(0); sheet.pressKey('1'); sheet.finishEntry()"},
      {"collection", 1280, false, "sheet.tapTab(sheet.typeTabs.findIndex(t => t.kind === 'doc' && t.doc === 2))"},
      {"shortcuts", 1280, false, "sheet.showShortcutList()"},
  };
  for (const Step& step : steps) {
    // Resized at every step, so the narrow pad step does not affect the wide ones after it.
    view.resize(step.width, 720);
    settle(100);
    if (step.edit) {
      QMetaObject::invokeMethod(shell(view), "openEditTx", Q_ARG(QVariant, edited));
    } else {
      QMetaObject::invokeMethod(shell(view), "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    }
    QQuickItem* page = item(view, "composePage");
    ASSERT_TRUE(page) << step.name;
    settle(300);
    // Runs in the page's own context, where sheet and the page's functions can be reached by name.
    // The script 0 does nothing, for steps that need only the opened page.
    QQmlExpression script(qmlContext(page), page, QString::fromLatin1(step.script));
    script.evaluate();
    ASSERT_FALSE(script.hasError()) << step.name << ": " << script.error().toString().toStdString();
    if (std::string(step.name) == "delete question") {
      QMetaObject::invokeMethod(page->findChild<QObject*>(QStringLiteral("deleteDialog")), "open");
    }
    // Longer than the other pauses, so that popups have finished opening and count as opened when
    // the texts are collected.
    settle(700);
    // Comparing with an empty list, instead of checking a flag, prints each faint text together
    // with its ratio.
    EXPECT_EQ(faintTexts(view, page), std::vector<std::string>{}) << step.name;
    // Closes the page without posting. It has to be gone before the next step, otherwise the
    // lookup there would find this page instead of the new one.
    QMetaObject::invokeMethod(page, "finished", Q_ARG(bool, false));
    settle(500);
    ASSERT_FALSE(item(view, "composePage", 100)) << step.name;
  }
}

}  // namespace
}  // namespace voma::tests
