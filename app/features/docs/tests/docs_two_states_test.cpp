// A reimbursement between two people through the program's pages, on the loopback
// sync server: B, a member, files it on the entry sheet; A, the owner, approves
// it and pays it in the inbox; after a round both ledgers list the settlement.
#include "features/invite/tests/two_state_pages.h"
#include "state/docs/doc_desk.h"
#include "state/ledger/book_ledger.h"
#include "state/setup/book_setup.h"

namespace voma::tests {
namespace {

class DocsTwoStatesTest : public TwoStatePages {
 protected:
  // A's cloud book with reimbursements on; B joined as a member who files them.
  void bookWithMemberB() {
    bookId = two.cloudBookOnA();
    BookFeatures features = a().featuresOf(bookId);
    features.reimburse = true;
    ASSERT_TRUE(resultOf(a().setup().setBookFeatures(bookId, features)));
    // The sheet files a reimbursement under an expense category of the book.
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

  // The document the pager shows now, once its page is the current one.
  std::string shownDocId() {
    QObject* pager = view.rootObject()->findChild<QObject*>(QStringLiteral("docReviewPager"));
    QQuickItem* list = find("docReviewList", 100);
    if (!pager || !list || list->property("currentIndex").toInt() != pager->property("index").toInt()) return {};
    return pager->property("ids").toStringList().value(pager->property("index").toInt()).toStdString();
  }
  QQuickItem* filledOfShownPage() {
    QQuickItem* list = find("docReviewList", 100);
    QQuickItem* page = list ? qvariant_cast<QQuickItem*>(list->property("currentItem")) : nullptr;
    return page ? findVisibleIn(page, "docFilledAction") : nullptr;
  }
  // From the inbox button to the document's page, then its filled button once the pager lets it act.
  void actInInbox(const std::string& docId) {
    // The inbox stays open beside the ledger after the pager closes; the button would close it.
    if (!find("docsInboxPage", 300)) click(find("mattersButton"));
    ASSERT_TRUE(find("docsInboxPage"));
    settle(300);
    click(find(QString::fromStdString("docRow_" + docId)));
    ASSERT_TRUE(find("docReviewPage"));
    ASSERT_TRUE(settleUntil([&] { return shownDocId() == docId; }));
    ASSERT_TRUE(settleUntil([&] { return filledOfShownPage() && filledOfShownPage()->isEnabled(); }, 4000));
    scrollIntoView(filledOfShownPage());
    click(filledOfShownPage());
  }
  // Scrolls the page under the item, as the user's wheel would, until the item is on screen.
  void scrollIntoView(QQuickItem* item) {
    ASSERT_TRUE(item);
    QQuickItem* flick = item->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    ASSERT_TRUE(flick);
    const qreal below = item->mapToItem(flick, QPointF(0, item->height())).y() - flick->height();
    if (below > 0) flick->setProperty("contentY", flick->property("contentY").toReal() + below + 16);
    settle(100);
  }
  bool ledgerLists(const QString& amount) {
    return settleUntil([&] {
      for (const QString& text : textsOf("txAmount")) {
        if (text.contains(amount)) return true;
      }
      return false;
    });
  }

  std::string bookId;
};

TEST_F(DocsTwoStatesTest, BFilesAReimbursementAApprovesAndPaysItAndBothLedgersListTheSettlement) {
  ASSERT_NO_FATAL_FAILURE(bookWithMemberB());
  ReimbursePayee payee;
  payee.id = "p-bob";
  payee.name = "Bob";
  b().reimbursePayees = {payee};

  // B files the reimbursement on the entry sheet.
  ASSERT_NO_FATAL_FAILURE(onScreen(b()));
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(find("composePage"));
  settle(300);
  click(find("docTab" + QString::number(static_cast<int>(BookDocKind::reimburse))));
  for (const char c : std::string("26.5")) QTest::keyClick(&view, c);
  click(find("composeDone"));
  ASSERT_TRUE(settleUntil([&] { return b().docDesk().docsOf(bookId).size() == 1; }));
  const BookDoc filed = b().docDesk().docsOf(bookId).front();
  EXPECT_EQ(filed.amountCents, 2650);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);

  // A's round brings it into A's inbox, where A approves it, then pays it.
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_TRUE(a().docDesk().docIn(filed.id, bookId)) << "B's document reached A";
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(actInInbox(filed.id));
  ASSERT_TRUE(settleUntil([&] { return a().docDesk().docIn(filed.id, bookId)->stepIndex == 1; }))
      << "the approval moved the document on to the cashier";
  ASSERT_TRUE(settleUntil([&] { return find("docReviewPage", 100) == nullptr; }, 4000)) << "the only one: the pager closes";
  ASSERT_NO_FATAL_FAILURE(actInInbox(filed.id));
  ASSERT_TRUE(settleUntil([&] { return a().docDesk().docIn(filed.id, bookId)->status == BookDocStatus::done; }))
      << "the cashier's payment settled the document";
  const std::optional<std::string> txId = a().docDesk().docIn(filed.id, bookId)->txId;
  ASSERT_TRUE(txId);
  ASSERT_TRUE(a().ledger().txById(*txId));
  two.a.flush();

  // After A's round and B's, both ledgers list the settlement.
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  run(QStringLiteral("navDesktop(1)"));
  EXPECT_TRUE(ledgerLists(QStringLiteral("26.50"))) << "A's ledger lists the settlement";
  ASSERT_NO_FATAL_FAILURE(onScreen(b()));
  run(QStringLiteral("navDesktop(1)"));
  EXPECT_TRUE(ledgerLists(QStringLiteral("26.50"))) << "B's ledger lists the settlement; B holds "
                                                      << b().ledger().bookTx(bookId).size() << " entries";
  EXPECT_TRUE(b().ledger().txById(*txId));
  EXPECT_EQ(b().docDesk().docIn(filed.id, bookId)->status, BookDocStatus::done);
}

}  // namespace
}  // namespace voma::tests
