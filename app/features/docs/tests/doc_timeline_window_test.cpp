// A document's timeline as a member meets it in the running program: B files a
// reimbursement, A (the book's owner, on another device) approves it with a note
// and a file and pays it; on B the approval's file opens from the document's page,
// from the page of the entry the payment posted and from that entry's edit sheet,
// each row naming A as "Book owner" beside A's face, in a narrow window and a wide one.
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

#include "domain/attach/attach_kind.h"
#include "features/invite/tests/two_state_pages.h"
#include "state/catalog/book_catalog.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/ledger/book_ledger.h"
#include "state/setup/book_setup.h"
#include "tests/window_pixels.h"

namespace voma::tests {
namespace {

class DocTimelineWindowTest : public TwoStatePages, public ::testing::WithParamInterface<int> {
 protected:
  // A's cloud book with reimbursements on; B joined as a member who files them.
  void bookWithMemberB() {
    bookId = two.cloudBookOnA();
    BookFeatures features = a().featuresOf(bookId);
    features.reimburse = true;
    ASSERT_TRUE(resultOf(a().setup().setBookFeatures(bookId, features)));
    ASSERT_TRUE(resultOf(a().setup().addCategory(0xffc45c4a, "food", "Meals", TxType::expense)));
    PermissionGroup shape;
    shape.accountIds = {a().accountsOf(bookId).front().id};
    shape.viewTxs = TxScope::all;
    shape.addReimburse = true;
    const std::optional<PermissionGroup> staff = a().members().addPermGroup(shape, "Staff");
    ASSERT_TRUE(staff);
    two.inviteB(bookId, {staff->id});
    a().catalog().takeBookFeedback();
    b().catalog().takeBookFeedback();
  }

  // B files it; A approves it with a note and a file, then pays it; both sides sync.
  void approvedAndPaid() {
    ASSERT_NO_FATAL_FAILURE(bookWithMemberB());
    ReimbursePayee payee;
    payee.id = "p-bob";
    payee.name = "Bob";
    b().reimbursePayees = {payee};
    DocSubmission filing;
    filing.payeeId = payee.id;
    filing.kind = BookDocKind::reimburse;
    filing.amountCents = 2650;
    filing.reason = "Taxi";
    filing.happenedAt = Clock::now();
    for (const Category& each : b().categoriesOf(bookId)) {
      if (each.type == TxType::expense) filing.categoryId = each.id;
    }
    const std::optional<BookDoc> filed = b().docDesk().submitDoc(filing);
    ASSERT_TRUE(filed);
    docId = filed->id;
    ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
    ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
    ASSERT_TRUE(a().docDesk().docIn(docId, bookId));

    const std::optional<TxFile> file =
        resultOf(a().ledger().saveTxFile(bookId, Bytes(32, 0x42), mimeOfName("approval.png"), "approval.png"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(a().docDesk().approveDoc(docId, {*file}, "Checked against the receipt"));
    DocPayment payment;
    payment.fromAccountId = a().accountsOf(bookId).front().id;
    ASSERT_TRUE(a().docDesk().cashierDoc(docId, {}, "", payment));
    const std::optional<BookDoc> paid = a().docDesk().docIn(docId, bookId);
    ASSERT_EQ(paid->status, BookDocStatus::done);
    ASSERT_TRUE(paid->txId);
    txId = *paid->txId;
    two.a.flush();
    ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
    ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
    ASSERT_TRUE(b().ledger().txById(txId)) << "the payment's entry reached B";
    ASSERT_EQ(b().docDesk().docIn(docId, bookId)->events.size(), 3u);
  }

  static void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
    if (!item || !item->isVisible()) return;
    if (item->objectName() == name) found.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
  }
  static QString textOf(QQuickItem* row, const char* name) {
    QQuickItem* item = findVisibleIn(row, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
  }
  // Scrolls the page under the item, as the user's wheel would, until the item is on screen.
  void scrollIntoView(QQuickItem* item) {
    QQuickItem* flick = item->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    if (!flick) return;
    const qreal below = item->mapToItem(flick, QPointF(0, item->height())).y() - flick->height();
    if (below > 0) flick->setProperty("contentY", flick->property("contentY").toReal() + below + 16);
    settle(200);
  }
  void clickOn(QQuickItem* item) {
    ASSERT_TRUE(item);
    clickMiddle(view, item, 300);
  }
  QObject* openList() {
    for (QObject* each : view.contentItem()->findChildren<QObject*>(QStringLiteral("savedAttachList"))) {
      if (each->property("opened").toBool()) return each;
    }
    return nullptr;
  }

  // The timeline under `page`: submit by B, approve and pay by A; the approval's
  // row shows its note, a count of one file and opens it on a click.
  void approvalFileOpensFrom(QQuickItem* page) {
    ASSERT_TRUE(page);
    std::vector<QQuickItem*> rows;
    ASSERT_TRUE(settleUntil([&] {
      rows.clear();
      collect(page, QStringLiteral("docStepTap"), rows);
      return rows.size() == 3;
    })) << "one row per event";
    EXPECT_EQ(textOf(rows[1], "docStepActor"), QStringLiteral("Book owner"));
    EXPECT_EQ(textOf(rows[2], "docStepActor"), QStringLiteral("Book owner"));
    EXPECT_NE(textOf(rows[0], "docStepActor"), QStringLiteral("Book owner")) << "B filed it";
    EXPECT_TRUE(findVisibleIn(rows[1], QStringLiteral("docStepFace")));
    EXPECT_EQ(textOf(rows[1], "docStepNote"), QStringLiteral("Checked against the receipt"));
    EXPECT_TRUE(findVisibleIn(rows[1], QStringLiteral("docStepAttachCount")));
    EXPECT_FALSE(findVisibleIn(rows[2], QStringLiteral("docStepAttachCount"))) << "the payment came without files";

    // A row without files does nothing on a click.
    scrollIntoView(rows[2]);
    ASSERT_NO_FATAL_FAILURE(clickOn(findVisibleIn(rows[2], QStringLiteral("docStepHead"))));
    EXPECT_FALSE(openList());

    scrollIntoView(rows[1]);
    const QImage before = view.grabWindow();
    ASSERT_NO_FATAL_FAILURE(clickOn(findVisibleIn(rows[1], QStringLiteral("docStepHead"))));
    QObject* list = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (list = openList()) != nullptr; })) << "the approval's files are listed";
    EXPECT_EQ(list->property("title").toString(), QStringLiteral("Approve attachments"));
    settle(300);
    // The page beneath dims, so that the list's card does not pass for one of the
    // page's own cards around it.
    const int listTop = static_cast<int>(list->property("y").toReal()) - 8;
    ASSERT_GT(listTop, 40) << "the list leaves the top of the window uncovered";
    EXPECT_LT(meanGreyAbove(view.grabWindow(), listTop), 0.8 * meanGreyAbove(before, listTop));
    std::vector<QQuickItem*> files;
    collect(view.contentItem(), QStringLiteral("attachSheetRow"), files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(find(QStringLiteral("attachSheetRemove"), 100)) << "read-only";
    clickMiddle(view, files.front(), 300);
    EXPECT_TRUE(find(QStringLiteral("previewPager"))) << "the file opens in the viewer";
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !findVisibleIn(view.contentItem(), QStringLiteral("previewPager")); }));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return openList() == nullptr; })) << "the list closes";
  }

  // Closes the page by its bar's leading button, as the user does.
  void leave(QQuickItem* page) {
    QQuickItem* back = findVisibleIn(page, QStringLiteral("appBarLeading-close"));
    if (!back) back = findVisibleIn(page, QStringLiteral("appBarLeading-back"));
    ASSERT_TRUE(back);
    const QString name = page->objectName();
    clickMiddle(view, back, 300);
    ASSERT_TRUE(settleUntil([&] { return !findVisibleIn(view.contentItem(), name); }));
    settle(300);
  }

  std::string bookId;
  std::string docId;
  std::string txId;
};

TEST_P(DocTimelineWindowTest, TheApprovalsFileOpensFromEveryTimelineNamingTheOwner) {
  ASSERT_NO_FATAL_FAILURE(approvedAndPaid());
  VomaScope::attach(&b());
  ASSERT_NO_FATAL_FAILURE(show(GetParam()));
  ASSERT_NO_FATAL_FAILURE(onScreen(b()));

  openPage(QStringLiteral("docs/DocDetailPage.qml"),
           QStringLiteral("{ docId: '%1' }").arg(QString::fromStdString(docId)));
  QQuickItem* docPage = find(QStringLiteral("docDetailPage"));
  ASSERT_NO_FATAL_FAILURE(approvalFileOpensFrom(docPage));
  EXPECT_EQ(find(QStringLiteral("docHeadAmount"))->property("font").value<QFont>().pixelSize(), 20)
      << "the head amount is the medium title raised for a desktop";
  ASSERT_NO_FATAL_FAILURE(leave(docPage));

  openPage(QStringLiteral("ledger/TxDetailPage.qml"),
           QStringLiteral("{ txId: '%1' }").arg(QString::fromStdString(txId)));
  ASSERT_NO_FATAL_FAILURE(approvalFileOpensFrom(find(QStringLiteral("txDetailPage"))));

  // The edit sheet opens over the entry's page.
  run(QStringLiteral("ComposeRoutes.openEditTx('%1')").arg(QString::fromStdString(txId)));
  ASSERT_NO_FATAL_FAILURE(approvalFileOpensFrom(find(QStringLiteral("flowSection"))));
}
INSTANTIATE_TEST_SUITE_P(NarrowAndWide, DocTimelineWindowTest, ::testing::Values(420, 1280));

}  // namespace
}  // namespace voma::tests
