// The activity log and the change-record page in the running frame, reached and
// read as a user does: an expense's amount and note edited in the entry sheet,
// then its history from the book's settings and from the entry itself.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/catalog/book_catalog.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"

namespace voma::tests {
namespace {

class ActivityWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  // A sample book with one expense of 10.00 posted an hour ago, shown on the ledger.
  void SetUp() override {
    RealWindowFixture<StateFixture>::SetUp();
    AppState& s = loadState();
    runToEnd(fillSampleBook(s, "en", 0));
    s.catalog().takeBookFeedback();  // the book's creation notice would cover the rail's book name
    std::optional<std::string> leaf;
    for (const Category& c : s.categoriesOf(s.currentBookId)) {
      if (c.type == TxType::expense && !c.isParent && !leaf) leaf = c.id;
    }
    ASSERT_TRUE(leaf);
    const Account wallet = s.accountsOf(s.currentBookId).front();
    ASSERT_EQ(s.ledger().addTx(wallet.id, 1000, leaf, std::chrono::floor<std::chrono::minutes>(Clock::now() - std::chrono::hours(1)),
                      TxType::expense),
              PostTxResult::posted);
    txId = QString::fromStdString(s.transactions.back().id);
    VomaScope::attach(&s);
    ASSERT_NO_FATAL_FAILURE(showApp(view));
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    shell->setProperty("selected", 1);
    settle();
  }

  QQuickItem* find(const QString& name, QQuickItem* under = nullptr) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(under ? under : view.contentItem(), name)) != nullptr; }, 2000);
    return found;
  }
  // Scrolls the list holding the item until the item is in its middle, as a user
  // scrolls to a tile below the panel's edge.
  void scrollTo(QQuickItem* item) {
    ASSERT_TRUE(item);
    QQuickItem* list = item->parentItem();
    while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
    ASSERT_TRUE(list);
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const double y = item->mapToItem(content, QPointF(0, 0)).y();
    const double most = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
    list->setProperty("contentY", std::clamp(y - list->height() / 2, 0.0, most));
    settle(200);
  }
  void click(QQuickItem* item, const char* what) {
    ASSERT_TRUE(item) << what;
    clickMiddle(view, item, 500);
  }
  QString textOf(const QString& name, QQuickItem* under) {
    QQuickItem* item = find(name, under);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  static void collect(QQuickItem* item, const QString& name, QStringList& texts) {
    if (!item || !item->isVisible()) return;
    if (item->objectName() == name) texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems()) collect(child, name, texts);
  }
  QStringList textsOf(const QString& name, QQuickItem* under) {
    QStringList texts;
    collect(under, name, texts);
    return texts;
  }

  // The book's settings, scrolled down to the activity tile, then its activity.
  void openActivityLog(QQuickItem*& log) {
    view.resize(1280, 1100);
    settle(300);
    ASSERT_TRUE(settleUntilNoNotices(view)) << "no notice over the rail's book name";
    click(find(QStringLiteral("railBookName")), "book name");
    QQuickItem* card = find(QString::fromStdString("bookChoice-" + state->currentBookId));
    ASSERT_TRUE(card);
    click(find(QStringLiteral("bookSettingsButton"), card), "settings");
    QQuickItem* tile = find(QStringLiteral("settingsTile_activity"));
    ASSERT_NO_FATAL_FAILURE(scrollTo(tile));
    click(tile, "activity tile");
    log = find(QStringLiteral("activityLogPage"));
    ASSERT_TRUE(log);
    settle(300);
  }

  QQuickView view;
  QString txId;
};

TEST_F(ActivityWindowTest, AnEditedExpenseReadsInTheLogAndItsRecordPage) {
  AppState& s = *state;
  // The entry opens beside the ledger; its edit changes the amount and adds a note.
  click(find(QStringLiteral("row-") + txId), "ledger row");
  click(find(QStringLiteral("editTx")), "edit");
  ASSERT_TRUE(find(QStringLiteral("composePage")));
  settle(300);
  for (const char c : std::string("15")) QTest::keyClick(&view, c);
  QQuickItem* note = find(QStringLiteral("composeNote"));
  ASSERT_TRUE(note);
  note->setProperty("text", QStringLiteral("<b>Lunch</b>"));
  settle(100);
  click(find(QStringLiteral("composeDone")), "done");
  ASSERT_TRUE(settleUntil([&] { return s.ledger().txById(txId.toStdString())->amountCents == 1500; }));

  // The book's settings, then its activity: the edit first, with both amounts.
  QQuickItem* log = nullptr;
  ASSERT_NO_FATAL_FAILURE(openActivityLog(log));
  QQuickItem* edit = find(QStringLiteral("activityRow_0"), log);
  ASSERT_TRUE(edit);
  EXPECT_EQ(textOf(QStringLiteral("activityTitle"), edit), QStringLiteral("Edit expense·Note"));
  EXPECT_EQ(textOf(QStringLiteral("amountBefore"), edit), QStringLiteral("10.00"));
  EXPECT_EQ(textOf(QStringLiteral("amountAfter"), edit), QStringLiteral("15.00"));

  // A filter without rows says so; "All" brings the rows back.
  click(find(QStringLiteral("activityFilter_doc"), log), "documents filter");
  EXPECT_TRUE(find(QStringLiteral("activityEmpty"), log));
  click(find(QStringLiteral("activityFilter_all"), log), "all filter");
  edit = find(QStringLiteral("activityRow_0"), log);

  // The row opens the entry's records, newest first, under the entry's card.
  click(edit, "edit row");
  QQuickItem* detail = find(QStringLiteral("opRecordDetailPage"));
  ASSERT_TRUE(detail);
  settle(300);
  EXPECT_TRUE(textOf(QStringLiteral("opTxCardLine"), detail).contains(QStringLiteral("<b>Lunch</b>")));
  EXPECT_EQ(textOf(QStringLiteral("opTxCardAmount"), detail), QStringLiteral("-15.00"));
  QQuickItem* newest = find(QStringLiteral("opRecord_0"), detail);
  ASSERT_TRUE(newest);
  EXPECT_EQ(textOf(QStringLiteral("opRecordTitle"), newest), QStringLiteral("Edit expense·Note"));
  // The note is the user's text, shown as typed: markup stays visible.
  EXPECT_EQ(textsOf(QStringLiteral("opChangeLine"), newest), QStringList{QStringLiteral("Note： → <b>Lunch</b>")});
  QQuickItem* line = find(QStringLiteral("opChangeLine"), newest);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->property("textFormat").toInt(), 0) << "plain text";
  QQuickItem* added = find(QStringLiteral("opRecord_1"), detail);
  ASSERT_TRUE(added);
  EXPECT_EQ(textOf(QStringLiteral("opRecordTitle"), added), QStringLiteral("Expense"));
  EXPECT_EQ(textOf(QStringLiteral("amountAfter"), added), QStringLiteral("10.00"));
}

TEST_F(ActivityWindowTest, ADocumentsRowOpensTheDocumentsPage) {
  AppState& s = *state;
  DocSubmission submission;
  submission.kind = BookDocKind::expense;
  submission.amountCents = 4200;
  submission.reason = "Team lunch";
  submission.happenedAt = Clock::now();
  submission.fromAccountId = s.accountsOf(s.currentBookId).front().id;
  const std::optional<BookDoc> doc = s.docDesk().submitDoc(submission);
  ASSERT_TRUE(doc);

  QQuickItem* log = nullptr;
  ASSERT_NO_FATAL_FAILURE(openActivityLog(log));
  click(find(QStringLiteral("activityFilter_doc"), log), "documents filter");
  QQuickItem* row = find(QStringLiteral("activityRow_0"), log);
  ASSERT_TRUE(row);
  EXPECT_TRUE(textOf(QStringLiteral("activityTitle"), row).contains(QStringLiteral("Expense")))
      << textOf(QStringLiteral("activityTitle"), row).toStdString();
  click(row, "document row");
  QQuickItem* page = find(QStringLiteral("docDetailPage"));
  ASSERT_TRUE(page) << "the row opens the document's page";
  EXPECT_EQ(page->property("docId").toString().toStdString(), doc->id);
  EXPECT_TRUE(settleUntil([&] { return textOf(QStringLiteral("docHeadAmount"), page) == QStringLiteral("42.00"); }))
      << textOf(QStringLiteral("docHeadAmount"), page).toStdString();
}

TEST_F(ActivityWindowTest, AnEntrysChangeHistoryOpensFromItsDetail) {
  click(find(QStringLiteral("row-") + txId), "ledger row");
  click(find(QStringLiteral("txHistoryCard")), "change history");
  QQuickItem* detail = find(QStringLiteral("opRecordDetailPage"));
  ASSERT_TRUE(detail);
  settle(300);
  EXPECT_EQ(textsOf(QStringLiteral("opRecordTitle"), detail), QStringList{QStringLiteral("Expense")});
  EXPECT_TRUE(textsOf(QStringLiteral("opChangeLine"), detail).isEmpty()) << "a posting has no change lines";
}

}  // namespace
}  // namespace voma::tests
