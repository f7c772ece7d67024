// The sync status page's figures over a real state: which items it lists and how
// each reads, with amounts in the currency they were made in.
#include <QSignalSpy>

#include "domain/common/clock.h"
#include "features/home/sync_fail_labels.h"
#include "features/home/sync_status_board.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/book_config_fixture.h"

namespace voma::tests {
namespace {

using SyncStatusBoardTest = RealWindowFixture<BookConfigFixture>;

const AppLocalizations& en() { return lookupAppLocalizations("en"); }

TEST_F(SyncStatusBoardTest, ItemsReadInTheUsersTerms) {
  addAccountRow("cash", AccountType::cash, "CNY");
  addAccountRow("yen", AccountType::cash, "JPY");
  Category food;
  food.id = "c-food";
  food.bookId = "b1";
  food.name = "Food";
  food.type = TxType::expense;
  s().categories.push_back(food);
  Tx& lunch = addEntry("t1", TxType::expense, 4200, Clock::now(), "cash", "c-food");
  // The blanks around the note are there to be trimmed: the detail below reads lunch without them.
  lunch.note = "  lunch  ";
  addEntry("t2", TxType::transfer, 500, Clock::now(), "cash").toAccountId = "yen";
  BookDoc& claim = addDoc("d1", BookDocStatus::pending, "yen");
  claim.kind = BookDocKind::reimburse;
  claim.amountCents = 1500;
  claim.reason = "taxi";
  // Rows were added and changed by hand, so the ids are marked stale before the labels look
  // anything up.
  s().markIdsStale();

  // A key is a kind and an id, such as tx:t1, sometimes with a further part. The further part does
  // not disturb the lookup: tx:t1:edit still finds t1.
  const auto label = [&](const char* key) { return describeSyncFail(s(), en(), QString::fromLatin1(key), "b1"); };
  EXPECT_EQ(label("tx:t1").title, "Food");
  EXPECT_EQ(label("tx:t1:edit").detail, "cash(CNY) · lunch");
  EXPECT_EQ(label("tx:t1").cents, -4200) << "an expense reads negative";
  EXPECT_EQ(label("tx:t2").title, "Transfer");
  EXPECT_EQ(label("tx:t2").detail, "cash(CNY) · yen(JPY)");
  // An item that is no longer in the state keeps a general title for its kind and carries no
  // amount. The same holds for the titles of a missing document or account below.
  EXPECT_EQ(label("tx:gone").title, "Activity");
  EXPECT_FALSE(label("tx:gone").hasAmount);
  EXPECT_EQ(label("doc:d1").title, "Reimburse");
  EXPECT_EQ(label("doc:d1").detail, "Pending · taxi");
  EXPECT_EQ(label("doc:d1").currency, "JPY") << "a document is written in its paying account's currency";
  EXPECT_EQ(label("doc:nope").title, "Document");
  EXPECT_EQ(label("header").title, "Settings · Ledger details");
  EXPECT_EQ(label("header").detail, "Home");
  EXPECT_EQ(label("account:yen").title, "yen(JPY)");
  EXPECT_EQ(label("account:gone").title, "Account");
  // A key of no known kind reads like the book's header.
  EXPECT_EQ(label("something").title, "Settings · Ledger details");

  BookDoc& noAccount = addDoc("d2", BookDocStatus::done, "gone");
  noAccount.amountCents = 10;
  EXPECT_EQ(label("doc:d2").currency, "CNY") << "without its account, the book's currency";
}

TEST_F(SyncStatusBoardTest, ANeverSyncedBookWithNothingWaiting) {
  VomaScope::attach(&s());
  SyncStatusBoard board;
  board.setBookId("b1");
  EXPECT_EQ(board.icon(), "cloud");
  EXPECT_EQ(board.label(), "Not synced yet");
  EXPECT_EQ(board.lastSyncLine(), "No record yet");
  EXPECT_TRUE(board.items().isEmpty());

  // With nothing that can reach a server, a run ends as not connected.
  QSignalSpy ended(&board, &SyncStatusBoard::runEnded);
  // Two runs are started back to back without waiting. Each one must report its own end, and the
  // last report must carry the second run's number.
  board.startRun();
  const int second = board.startRun();
  // wait only sees signals that arrive while it waits and returns false for one that came earlier,
  // so the count is checked as well.
  ASSERT_TRUE(ended.wait(1000) || ended.count() > 0);
  settle(50);
  ASSERT_EQ(ended.count(), 2);
  EXPECT_EQ(ended.last().at(0).toInt(), second);
  // The second value says whether the run succeeded; the fourth is the text to show.
  EXPECT_FALSE(ended.last().at(1).toBool());
  EXPECT_EQ(ended.last().at(3).toString(), "Couldn't reach the cloud");
}

TEST(SyncTimeText, TodayYesterdayAndNever) {
  const auto now = QDateTime::currentDateTime();
  const QTime nine(9, 5);
  // Counts back from one fixed reading of the clock and always uses 09:05 local time, so the
  // results do not depend on the hour the test runs. The single digits of nine and five also check
  // the padding with zeros.
  const auto at = [&](int daysBack) { return QDateTime(now.date().addDays(-daysBack), nine).toMSecsSinceEpoch(); };
  EXPECT_EQ(syncTimeText("en", "Last synced", at(0)).line, "Last synced Today 09:05");
  // An empty prefix leaves no blank in front of the day.
  EXPECT_EQ(syncTimeText("en", "", at(1)).line, "Yesterday 09:05");
  EXPECT_EQ(syncTimeText("zh", "", at(0)).line, QStringLiteral("今天 09:05"));
  EXPECT_EQ(syncTimeText("en", "Last synced", std::nullopt).tooltip, "No record yet");
}

}  // namespace
}  // namespace voma::tests
