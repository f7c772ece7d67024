// Two people share a book through the program's pages alone, on the loopback
// sync server: A invites B's device card, B joins on the join page, B sees A's
// expense after a round, and when A moves the book back to A's device, B is
// told the book was removed.
#include "features/invite/tests/two_state_pages.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

class JoinTwoStatesTest : public TwoStatePages {};

TEST_F(JoinTwoStatesTest, BJoinsOnTheJoinPageSeesAsExpenseAndIsToldWhenABringsTheBookBack) {
  const std::string bookId = two.cloudBookOnA();
  PermissionGroup shape;
  shape.accountIds = {a().accountsOf(bookId).front().id};
  shape.viewTxs = TxScope::all;
  const std::string staffId = a().members().addPermGroup(shape, "Staff")->id;
  saveServer(a());
  saveServer(b(), "c-office", false);

  // A invites B's card through the invite pages.
  a().catalog().takeBookFeedback();
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openPage(QStringLiteral("invite/InviteMemberScanPage.qml")));
  ASSERT_NO_FATAL_FAILURE(enterManually(QStringLiteral("invite"), two.b.syncIdentity().card().payload()));
  ASSERT_TRUE(find("inviteMemberConfirmPage"));
  type(find("inviteAliasField"), QStringLiteral("Bob"));
  click(find("roleRow_" + QString::fromStdString(staffId)));
  click(find("inviteConfirm"));
  ASSERT_TRUE(settleUntil([&] { return pagesNamed("inviteMemberScanPage") == 0; }, 10000));
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);

  // B has no book yet: the first-run wizard offers joining, and the join page waits on the tapped cloud.
  ASSERT_NO_FATAL_FAILURE(onScreen(b()));
  click(find("wizardJoin"));
  ASSERT_TRUE(find("joinBookPage"));
  settle(800);  // the page has slid in: its rows stay where they are
  EXPECT_EQ(textsOf("joinDeviceCode").front().toStdString(), b().device.deviceCode);
  click(find("joinCloud_c-office"));
  ASSERT_TRUE(settleUntil([&] { return b().bookById(bookId) && pagesNamed("joinBookPage") == 0; }, 20000))
      << "the page closes once the book is joined; B holds the book: " << (b().bookById(bookId) != nullptr)
      << ", the page shows " << find("joinBookPage", 0)->property("shownView").toString().toStdString();
  EXPECT_EQ(b().currentBookId, bookId);
  two.b.flush();

  // A posts an expense; B sees it in the ledger after B's round.
  ASSERT_EQ(a().ledger().addTx(a().accountsOf(bookId).front().id, 4217, std::nullopt, Clock::now(), TxType::expense),
            PostTxResult::posted);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  run(QStringLiteral("navDesktop(1)"));
  ASSERT_TRUE(settleUntil([&] {
    for (const QString& text : textsOf("txAmount")) {
      if (text.contains(QStringLiteral("42.17"))) return true;
    }
    return false;
  })) << "B's ledger lists A's expense; B holds " << b().ledger().bookTx(bookId).size() << " entries";

  // A brings the book back to A's device alone; B's next round is told the book is gone.
  ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  ASSERT_NO_FATAL_FAILURE(openPage(QStringLiteral("clouds/BookDataPage.qml"),
                                   QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(bookId))));
  click(find("bookDataLocal"));
  QObject* question = openDialog(QStringLiteral("bookDataQuestion"));
  ASSERT_TRUE(question);
  EXPECT_EQ(question->property("confirmText").toString(), QStringLiteral("Delete and switch"))
      << "A's last owner device deletes the cloud book";
  press(question, "confirmButton");
  ASSERT_TRUE(settleUntil([&] { return pagesNamed("bookDataPage") == 0; }, 20000)) << "the move ends on the home page";
  // The book stays on A's device alone, under an id of its own.
  EXPECT_EQ(a().book().mode, BookMode::local);
  EXPECT_EQ(a().book().name, "Home");
  EXPECT_FALSE(two.server.hasBook(bookId));

  ASSERT_NO_FATAL_FAILURE(onScreen(b()));
  const SyncReport told = two.b.round(bookId);
  EXPECT_TRUE(told.removed);
  ASSERT_TRUE(settleUntil([&] { return !removedBookText().isEmpty(); }));
  ASSERT_NO_FATAL_FAILURE(acknowledgeRemoval());
  EXPECT_TRUE(settleUntil([&] { return b().bookById(bookId) == nullptr; }));
}

}  // namespace
}  // namespace voma::tests
