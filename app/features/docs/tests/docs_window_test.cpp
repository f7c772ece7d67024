// The approval documents in the running program, used as a member does: the inbox
// button opens the inbox, a row the review pager, and the page's buttons act.
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>

#include "features/shell/tests/real_window_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/tests/state_fixture.h"
#include "state/ledger/book_ledger.h"
#include "tests/window_pixels.h"

namespace voma::tests {
namespace {

class DocsWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  QQuickItem* find(const QString& name, int waitMs = 3000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, waitMs);
    return found;
  }
  void click(QQuickItem* item, const char* what) {
    ASSERT_TRUE(item) << what;
    clickMiddle(view, item, 300);
  }

  // The owner's book "Home" with a cash account and a category.
  AppState& ownerBook() {
    AppState& s = loadState();
    VomaScope::attach(&s);
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    Category food;
    food.id = "c-food";
    food.name = "Food";
    options.categories = {food};
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(s.catalog().addBook(std::move(options)));
    s.catalog().takeBookFeedback();
    return s;
  }

  std::string submitExpense(AppState& s, std::int64_t amount, const std::string& reason) {
    DocSubmission d;
    d.kind = BookDocKind::expense;
    d.amountCents = amount;
    d.reason = reason;
    d.happenedAt = Clock::now();
    d.fromAccountId = s.accountsOf(s.currentBookId).front().id;
    d.categoryId = s.categoriesOf(s.currentBookId).front().id;
    const std::optional<BookDoc> doc = s.docDesk().submitDoc(d);
    EXPECT_TRUE(doc);
    return doc ? doc->id : std::string();
  }

  // The document the pager shows now, as its list and the view's current page say.
  std::string shownDocId() {
    QObject* pager = view.rootObject()->findChild<QObject*>(QStringLiteral("docReviewPager"));
    QQuickItem* list = find("docReviewList", 100);
    if (!pager || !list) return {};
    const int index = pager->property("index").toInt();
    if (list->property("currentIndex").toInt() != index) return {};
    return pager->property("ids").toStringList().value(index).toStdString();
  }
  QQuickItem* filledOfShownPage() {
    QQuickItem* list = find("docReviewList", 100);
    QQuickItem* page = list ? qvariant_cast<QQuickItem*>(list->property("currentItem")) : nullptr;
    return page ? findVisibleIn(page, "docFilledAction") : nullptr;
  }
  void clickFilledOfShownPage() { click(filledOfShownPage(), "the shown page's filled button"); }


  QQuickView view;
};

TEST_F(DocsWindowTest, TheInboxButtonLeadsToTheDocumentWhoseApprovalSettlesIt) {
  AppState& s = ownerBook();
  const std::string later = submitExpense(s, 4200, "Lunch with the team");
  const std::string first = submitExpense(s, 1800, "Taxi");
  ASSERT_NO_FATAL_FAILURE(showApp(view));

  click(find("mattersButton"), "the inbox button");
  ASSERT_TRUE(find("docsInboxPage"));
  ASSERT_TRUE(find("docsTab0"));
  settle(100);
  // The second row of the tab: the pager opens on it, over both documents.
  click(find(QString::fromStdString("docRow_" + later)), "the second row");
  ASSERT_TRUE(find("docReviewPage"));
  settle(100);
  EXPECT_EQ(shownDocId(), later);
  QQuickItem* approve = filledOfShownPage();
  ASSERT_TRUE(approve);
  EXPECT_FALSE(approve->isEnabled()) << "the pager's first second blocks the actions";
  ASSERT_TRUE(settleUntil([&] { return approve->isEnabled(); }, 3000));
  clickFilledOfShownPage();
  ASSERT_TRUE(settleUntil([&] { return s.docDesk().docIn(later, s.currentBookId)->status == BookDocStatus::done; }));
  const BookDoc settled = *s.docDesk().docIn(later, s.currentBookId);
  ASSERT_TRUE(settled.txId);
  EXPECT_TRUE(s.ledger().txById(*settled.txId)) << "the settlement entry is in the ledger";
  EXPECT_EQ(s.docDesk().docIn(first, s.currentBookId)->status, BookDocStatus::pending) << "only the shown one";

  // The approved document slid away; the one before it came in from the left.
  ASSERT_TRUE(settleUntil([&] { return shownDocId() == first; }, 4000));
  ASSERT_TRUE(settleUntil([&] { return filledOfShownPage() && filledOfShownPage()->isEnabled(); }, 4000));
  clickFilledOfShownPage();
  ASSERT_TRUE(settleUntil([&] { return s.docDesk().docIn(first, s.currentBookId)->status == BookDocStatus::done; }));
  EXPECT_TRUE(settleUntil([&] { return findVisibleIn(view.contentItem(), "docReviewPage") == nullptr; }))
      << "with no document left the pager closes";
  EXPECT_TRUE(find("docsInboxPage"));
  EXPECT_TRUE(find("docsEmpty")) << "nothing waits any more";
}

// A payment sent back to its applicant is edited on its page; the category and the
// paying account come from the searchable pickers, found by the pinyin initials of
// their Chinese names, and only the accounts the row offers are listed; in a
// narrow window and a wide one.
class DocsPickerWindowTest : public DocsWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(DocsPickerWindowTest, TheReturnedDocumentsPickersFindChineseNamesByPinyin) {
  AppState& s = loadState();
  VomaScope::attach(&s);
  NewBookOptions options;
  options.name = "Home";
  options.baseCurrency = "CNY";
  Category food;
  food.id = "c-food";
  food.name = "Food";
  Category transport;
  transport.id = "c-trans";
  transport.name = "交通";
  options.categories = {food, transport};
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  AccountDraft wallet;
  wallet.type = AccountType::debit;
  wallet.name = "微信钱包";
  wallet.currency = "CNY";
  AccountDraft coins;  // never offered: a payment is not made from a crypto wallet
  coins.type = AccountType::invest;
  coins.name = "Zhao wallet";
  coins.currency = "BTC";
  options.accounts = {cash, wallet, coins};
  runToEnd(s.catalog().addBook(std::move(options)));
  s.catalog().takeBookFeedback();
  std::string cashId, walletId, coinsId;
  for (const Account& account : s.accountsOf(s.currentBookId)) {
    (account.name == "Cash" ? cashId : account.name == "Zhao wallet" ? coinsId : walletId) = account.id;
  }
  BookDoc returned;
  returned.id = "doc-back";
  returned.bookId = s.currentBookId;
  returned.kind = BookDocKind::payment;
  returned.amountCents = 5000;
  returned.reason = "Tickets";
  returned.happenedAt = Clock::now();
  returned.applicantId = s.device.deviceId;
  returned.status = BookDocStatus::returned;
  returned.stepIndex = -1;
  returned.fromAccountId = cashId;
  returned.categoryId = "c-food";
  returned.steps.push_back(DocStep{"s0", DocStepType::approve, {}});
  access().docs().push_back(returned);
  ASSERT_NO_FATAL_FAILURE(showApp(view, GetParam()));

  click(find("mattersButton"), "the inbox button");
  click(find("docRow_doc-back"), "the returned document");
  ASSERT_TRUE(find("docReviewPage"));
  settle(300);
  const auto pickByTyping = [&](QQuickItem* row, const char* typed, const std::string& id, const char* what) {
    const QImage before = view.grabWindow();
    click(row, what);
    QObject* sheet = nullptr;  // the page's own, found from the row up
    for (QQuickItem* at = row; at && !sheet; at = at->parentItem()) {
      sheet = at->findChild<QObject*>(QStringLiteral("docPickSheet"));
    }
    ASSERT_TRUE(sheet && settleUntil([&] { return sheet->property("opened").toBool(); })) << what;
    settle(400);
    // The page above the sheet dims, so that the sheet reads as on top of it.
    const int above = static_cast<int>(sheet->property("y").toReal()) - 8;
    ASSERT_GT(above, 40) << what;
    EXPECT_LT(meanGreyAbove(view.grabWindow(), above), 0.8 * meanGreyAbove(before, above)) << what;
    QQuickItem* search = find("pickSearch");
    ASSERT_TRUE(search) << what;
    search->forceActiveFocus();
    for (const char* c = typed; *c; ++c) QTest::keyClick(&view, *c);
    settle(100);
    ASSERT_TRUE(find(QString::fromStdString("pickTile_" + id), 500)) << what << ": " << typed << " finds it";
    EXPECT_FALSE(find("pickTile_c-food", 50)) << what << ": the other names do not match";
    EXPECT_FALSE(find(QString::fromStdString("pickTile_" + cashId), 50)) << what;
    click(find(QString::fromStdString("pickTile_" + id)), what);
    EXPECT_TRUE(settleUntil([&] { return !sheet->property("opened").toBool(); })) << what << ": a pick closes";
  };

  ASSERT_NO_FATAL_FAILURE(pickByTyping(find("docCategoryRow"), "jt", "c-trans", "the category"));
  EXPECT_EQ(find("docCategoryRow")->property("value").toString(), QStringLiteral("交通"));

  click(find("docAccountRow_Paying account"), "the paying account");
  ASSERT_TRUE(find(QString::fromStdString("pickTile_" + cashId)));
  EXPECT_FALSE(find(QString::fromStdString("pickTile_" + coinsId), 50)) << "the row does not offer the crypto account";
  QTest::keyClick(&view, Qt::Key_Escape);
  settle(300);
  ASSERT_NO_FATAL_FAILURE(pickByTyping(find("docAccountRow_Paying account"), "wxqb", walletId, "the account"));
  const QString paying = find("docAccountRow_Paying account")->property("value").toString();
  EXPECT_TRUE(paying.startsWith(QStringLiteral("微信钱包"))) << paying.toStdString();
}
INSTANTIATE_TEST_SUITE_P(NarrowAndWide, DocsPickerWindowTest, ::testing::Values(420, 1280));

}  // namespace
}  // namespace voma::tests
