// The main pages as the user reaches them: the bottom bar's items and Ctrl+1…4 in
// a narrow window, the rail's items and the same keys in a wide one.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <cstring>
#include <optional>

#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// The real window is driven by clicks and keys, and the tests read back what it shows: the name of
// the page in front, or the visible texts joined into one string. The first test walks a table of
// presses at two widths, reusing the window while the width stays the same. The second switches
// languages in an open window, then drops that window, loads the state again and opens a new one
// to see that the choice was stored. Missing pieces appear in the joined strings as placeholders,
// so a mismatch names what was absent.
class ShellPagesTest : public BookPageFixture {
 protected:
  QQuickItem* navigator() { return view.rootObject()->findChild<QQuickItem*>(QStringLiteral("navigator")); }
  // The page in front: the top of the page stack, else the panel's page over a wide
  // window, else the one main page the wide window shows.
  QString pageInFront() {
    // The order of the checks matters. A depth over 1 means a page was pushed over the main one.
    // In a wide window the Me page lies in a panel while a main page stays visible beneath it, so
    // it must be asked for before the main pages.
    QQuickItem* stack = navigator();
    if (stack && stack->property("depth").toInt() > 1)
      return stack->property("currentItem").value<QQuickItem*>()->objectName();
    if (findVisibleIn(view.contentItem(), QStringLiteral("mePage"))) return QStringLiteral("mePage");
    QStringList shown;
    for (const char* page : {"homePage", "ledgerPage", "reportsPage", "accountsPage"})
      if (findVisibleIn(view.contentItem(), QString::fromLatin1(page))) shown << QString::fromLatin1(page);
    // Exactly one main page should show. Two at once would give "homePage,ledgerPage", which
    // equals no expected name, and none gives an empty string.
    return shown.join(QLatin1Char(','));
  }
  // The rail's texts and the open Me page's, read from the window; "|" between them.
  static QString railTexts(QQuickItem* content) {
    QStringList texts;
    auto textOf = [](QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("?"); };
    texts << textOf(findVisibleIn(content, QStringLiteral("composeLabel")));
    for (const char* key : {"nav_board", "nav_activity", "nav_reports", "nav_accounts"}) {
      QQuickItem* item = findVisibleIn(content, QString::fromLatin1(key));
      // Every rail item has a child called navLabel, so the search starts at the item; from the
      // window's content it would find the first label each time.
      texts << textOf(item ? findVisibleIn(item, QStringLiteral("navLabel")) : nullptr);
    }
    return texts.join(QLatin1Char('|'));
  }
  static QString meTexts(QQuickItem* content) {
    QQuickItem* page = findVisibleIn(content, QStringLiteral("mePage"));
    if (!page) return QStringLiteral("(no Me page)");
    QQuickItem* bar = findVisibleIn(page, QStringLiteral("vomaAppBar"));
    QStringList texts{bar ? bar->property("title").toString() : QStringLiteral("?")};
    for (const char* row : {"appearanceRow", "languageRow", "openHomeSettings"}) {
      QQuickItem* at = findVisibleIn(page, QString::fromLatin1(row));
      QQuickItem* label = at ? findVisibleIn(at, QStringLiteral("rowLabel")) : nullptr;
      texts << (label ? label->property("text").toString() : QStringLiteral("?"));
    }
    return texts.join(QLatin1Char('|'));
  }
  void backHome() {
    // Pops whatever was pushed or opened as a panel; the wait after it lets the movement end
    // before the next press.
    run(QStringLiteral("PageNav.popToHome(navigator)"));
    settle(600);
  }
};

TEST_F(ShellPagesTest, EachBarItemAndShortcutOpensItsPage) {
  struct Row {
    int width;
    const char* press;  // an item's name, or the digit of Ctrl+digit
    const char* page;
  };
  // The same digit opens different pages in the two layouts: Ctrl+1 gives ledgerPage at 420 and
  // homePage at 1280, where the board is the rail's first item.
  const Row rows[] = {
      {420, "nav_activity", "ledgerPage"}, {420, "nav_reports", "reportsPage"},
      {420, "nav_accounts", "accountsPage"}, {420, "nav_me", "mePage"},
      {420, "1", "ledgerPage"}, {420, "2", "reportsPage"}, {420, "3", "accountsPage"}, {420, "4", "mePage"},
      // Wide, each row shows another page than the one before it.
      {1280, "2", "ledgerPage"}, {1280, "3", "reportsPage"}, {1280, "4", "accountsPage"}, {1280, "1", "homePage"},
      {1280, "nav_activity", "ledgerPage"}, {1280, "nav_reports", "reportsPage"},
      {1280, "nav_accounts", "accountsPage"}, {1280, "nav_board", "homePage"}, {1280, "railProfile", "mePage"},
  };
  int shownWidth = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(row.width).arg(QLatin1String(row.press)).toStdString());
    if (row.width != shownWidth) {
      // Emptying the source destroys the old frame, so no lookup can find an item of the previous
      // width.
      view.setSource(QUrl());
      ASSERT_NO_FATAL_FAILURE(show(row.width));
      shownWidth = row.width;
      settle(300);
    }
    // A press of one character is taken as a digit, so '3' becomes Qt::Key_3; an item's name must
    // be longer than that.
    if (std::strlen(row.press) == 1) {
      QTest::keyClick(&view, static_cast<Qt::Key>(Qt::Key_0 + (row.press[0] - '0')), Qt::ControlModifier);
      settle(700);
    } else {
      QQuickItem* item = find(QString::fromLatin1(row.press));
      ASSERT_TRUE(item);
      clickMiddle(view, item, 700);
    }
    EXPECT_EQ(pageInFront(), QString::fromLatin1(row.page));
    // Narrow pages are pushed and would stay on top of the next row's page. Wide main pages
    // replace each other in place, so only the Me panel has to be closed there.
    if (row.width < 840 || std::string(row.page) == "mePage") backHome();
  }
}

TEST_F(ShellPagesTest, TheRailAndTheMePageFollowTheLanguageAtOnceAndAfterARestart) {
  // Fixes the starting language, so the first row does not depend on the machine's locale.
  runToEnd(s().profile().setLocaleOverride(std::string("en")));
  ASSERT_NO_FATAL_FAILURE(show(1280));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("railProfile"))));
  ASSERT_TRUE(find(QStringLiteral("mePage")));
  settle(600);
  struct Language {
    const char* choice;
    const char* rail;
    const char* me;
  };
  const Language languages[] = {
      {"en", "Add|Board|Activity|Reports|Accounts", "Me|Appearance|Language|Home page cards"},
      {"ru", "Запись|Доска|Операции|Отчёты|Счета", "Ещё|Оформление|Язык|Карточки главной"},
      {"zh", "记一笔|看板|流水|报表|账户", "我的|外观|语言|主页卡片"},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.choice);
    // The first row checks the texts already on screen; the later ones choose their language in
    // the dialog.
    if (std::string(language.choice) != "en") {
      ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("languageRow"))));
      ASSERT_TRUE(popupOpen(QStringLiteral("languageDialog")));
      ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("choice_%1").arg(QLatin1String(language.choice)))));
      // An open dialog would lie over the language row that the next round clicks.
      EXPECT_TRUE(settleUntil([&] { return !isPopupOpen(view, QStringLiteral("languageDialog")); }, 3000));
    }
    EXPECT_EQ(railTexts(view.contentItem()), QString::fromUtf8(language.rail));
    EXPECT_EQ(meTexts(view.contentItem()), QString::fromUtf8(language.me));
  }

  // The program starts again with Chinese stored: a new window on the state read
  // back from the disk.
  view.setSource(QUrl());
  settle(100);
  // The old state is detached before the next one is loaded, and the new one is attached only when
  // its book is ready, so the new window starts on a complete state.
  VomaScope::attach(nullptr);
  loadState();
  // Checked before any window opens, which tells a choice that was not stored from one that is not
  // displayed.
  ASSERT_EQ(s().profile().localeOverride, std::optional<std::string>("zh"));
  s().opening().requestBook(bookId);
  ASSERT_TRUE(settleUntil([&] { return s().currentBookId == bookId && s().bookContentsReady(bookId); }));
  VomaScope::attach(&s());
  QQuickView restarted;
  ASSERT_NO_FATAL_FAILURE(showApp(restarted, 1280));
  settle(300);
  // Index 2 is the Chinese row, the last language chosen. The Me page is not opened in this
  // window, so only the rail is compared.
  EXPECT_EQ(railTexts(restarted.contentItem()), QString::fromUtf8(languages[2].rail));
}

}  // namespace
}  // namespace voma::tests
