// The activity log follows the state a turn of the event loop after a change: a
// post is not held up by the log's regathering, a burst of changes regathers
// once, and no row shows another row's texts in between.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "features/book/activity_log_model.h"
#include "features/shell/voma_scope.h"
#include "state/activity/book_activity.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "features/book/tests/gui_state_fixture.h"

namespace voma::tests {
namespace {

class ActivityLogModelTest : public GuiStateFixture {
 protected:
  void SetUp() override {
    GuiStateFixture::SetUp();
    AppState& s = loadState();
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(s.catalog().addBook(std::move(options)));
    VomaScope::attach(&s);
    cashId = s.accountsOf(s.currentBookId).front().id;
  }
  void TearDown() override {
    VomaScope::attach(nullptr);
    GuiStateFixture::TearDown();
  }

  void post(std::int64_t cents, int minutesAgo) {
    ASSERT_EQ(state->ledger().addTx(cashId, cents, std::nullopt, Clock::now() - std::chrono::minutes(minutesAgo),
                                    TxType::expense),
              PostTxResult::posted);
  }
  // A few turns of the event loop, as the program takes between a tap and the next frame.
  static void turn() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30) QCoreApplication::processEvents();
  }
  static QString after(const ActivityLogModel& log, int row) {
    return log.data(log.index(row), ActivityLogModel::AfterRole).toString();
  }
  static QStringList texts(const ActivityLogModel& log) {
    QStringList all;
    for (int row = 0; row < log.rowCount(); ++row) all << after(log, row);
    all.sort();
    return all;
  }

  std::string cashId;
};

TEST_F(ActivityLogModelTest, ChangesAreGatheredOnceInALaterTurnAndNoRowShowsAnothersTexts) {
  ASSERT_NO_FATAL_FAILURE(post(1000, 30));
  ActivityLogModel log;
  ASSERT_EQ(log.rowCount(), 1);
  EXPECT_EQ(after(log, 0), QStringLiteral("10.00"));

  int resets = 0;
  QObject::connect(&log, &ActivityLogModel::modelReset, [&] { ++resets; });
  ASSERT_NO_FATAL_FAILURE(post(2500, 10));
  ASSERT_NO_FATAL_FAILURE(post(4000, 5));
  EXPECT_EQ(log.rowCount(), 1) << "the posts return before the log regathers";
  EXPECT_EQ(resets, 0);
  turn();
  EXPECT_EQ(resets, 1) << "two notifications, one regathering";
  ASSERT_EQ(log.rowCount(), 3);
  // Records made within the same millisecond may stand in either order.
  EXPECT_EQ(texts(log), (QStringList{"10.00", "25.00", "40.00"}));

  // A deletion moves the entries' places: until the rows are gathered again, a
  // row not drawn yet shows nothing rather than what now stands at its place.
  const std::vector<Tx> txs = state->ledger().bookTx(state->currentBookId);
  const auto newest = std::find_if(txs.begin(), txs.end(), [](const Tx& tx) { return tx.amountCents == 4000; });
  ASSERT_NE(newest, txs.end());
  ASSERT_TRUE(state->ledger().deleteTx(newest->id));
  for (int row = 0; row < log.rowCount(); ++row) {
    const QString text = after(log, row);
    EXPECT_TRUE(text.isEmpty() || QStringList({"10.00", "25.00", "40.00"}).contains(text)) << text.toStdString();
  }
  turn();
  const int rows = log.rowCount();
  ASSERT_EQ(rows, static_cast<int>(state->activity().entries(state->currentBookId, "").size()));
  const QStringList shown = texts(log);
  EXPECT_TRUE(shown.contains("25.00") && shown.contains("10.00"));
  EXPECT_FALSE(shown.contains(QString())) << "every row has its own texts again";
}

}  // namespace
}  // namespace voma::tests
