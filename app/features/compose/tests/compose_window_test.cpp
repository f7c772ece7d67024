// The entry sheet in the running frame, driven as a user would: keys and clicks.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"

namespace voma::tests {
namespace {

QQuickItem* findItem(QQuickItem* from, const QString& name) {
  if (!from) return nullptr;
  if (from->objectName() == name && from->isVisible()) return from;
  for (QQuickItem* child : from->childItems()) {
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

void collectTexts(QQuickItem* from, std::vector<QQuickItem*>& out) {
  if (!from || !from->isVisible()) return;
  if (from->property("textFormat").isValid() && from->property("text").isValid()) out.push_back(from);
  for (QQuickItem* child : from->childItems()) collectTexts(child, out);
}

class ComposeWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  QQuickItem* item(QQuickView& view, const QString& name, int waitMs = 2000) {
    QDeadlineTimer until(waitMs);
    while (!until.hasExpired()) {
      if (QQuickItem* found = findItem(view.contentItem(), name)) return found;
      settle(20);
    }
    return nullptr;
  }

  void click(QQuickView& view, QQuickItem* target) {
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    settle(400);
  }

  std::vector<QString> notices(QQuickView& view) {
    auto* stack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    std::vector<QString> texts;
    if (stack) {
      for (const auto& notice : stack->items()) texts.push_back(notice.text);
    }
    return texts;
  }
};

TEST_F(ComposeWindowTest, CtrlNPickTypeAndEnterPostsTheExpense) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  QQuickItem* name = item(view, "newBookName");
  ASSERT_TRUE(name);
  name->setProperty("text", QStringLiteral("Home"));
  click(view, item(view, "createBook"));
  ASSERT_EQ(s.books.size(), 1u);
  settle(300);
  // A category name that looks like markup stays text.
  const std::string bookId = s.currentBookId;
  std::optional<std::string> leaf;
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

  click(view, item(view, "accountRow"));
  click(view, item(view, "pickTile_" + QString::fromStdString(accounts.back().id)));
  click(view, item(view, "categoryRow"));
  QQuickItem* tile = item(view, "pickTile_" + QString::fromStdString(*leaf));
  ASSERT_TRUE(tile);
  std::vector<QQuickItem*> tileTexts;
  collectTexts(tile, tileTexts);
  ASSERT_FALSE(tileTexts.empty());
  for (QQuickItem* text : tileTexts) EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
  click(view, tile);

  for (const char c : std::string("12+3")) QTest::keyClick(&view, c);
  settle(100);
  EXPECT_EQ(item(view, "composeFormula")->property("text").toString(), QStringLiteral("12+3"));
  QTest::keyClick(&view, Qt::Key_Return);
  settle(600);

  std::vector<Tx> posted = s.bookTx(bookId);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].type, TxType::expense);
  EXPECT_EQ(posted[0].amountCents, 1500);
  EXPECT_EQ(posted[0].accountId, accounts.back().id);
  EXPECT_EQ(posted[0].categoryId, leaf);
  const auto shown = notices(view);
  EXPECT_NE(std::find_if(shown.begin(), shown.end(), [](const QString& t) { return t.startsWith("Expense 15("); }),
            shown.end());
  EXPECT_FALSE(item(view, "composePage", 200)) << "Done closes the dialog after the send";
}

TEST_F(ComposeWindowTest, RecordTextsShowMarkupLiterally) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  item(view, "newBookName")->setProperty("text", QStringLiteral("Home"));
  click(view, item(view, "createBook"));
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
    QQuickItem* value = findItem(item(view, row), "rowValue");
    ASSERT_TRUE(value) << row;
    EXPECT_TRUE(value->property("text").toString().contains(QLatin1String("</"))) << row;
    EXPECT_EQ(value->property("textFormat").toInt(), Qt::PlainText) << row;
  }
}

}  // namespace
}  // namespace voma::tests
