// The report over a real state: totals count every category (also those left out
// of the pies), the period names the titles, and the balance needs its right.
#include "domain/common/clock.h"
#include "features/reports/report_board.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/book_config_fixture.h"

namespace voma::tests {
namespace {

using namespace std::chrono;
using ReportBoardTest = RealWindowFixture<BookConfigFixture>;

TEST_F(ReportBoardTest, TotalsTitlesAndTheBalanceRight) {
  // The entries below take their time from this clock and the board is expected to open on its
  // month, so it is pinned before either exists.
  Clock::pin(localMidnight(2026y / December / 14d) + hours(12));
  addAccountRow("cash", AccountType::cash, "CNY");
  addEntry("e1", TxType::expense, 9000, Clock::now(), "cash", "c-food");
  // No category is given, so this entry must come out under the uncategorized name; 1000 of 10000
  // is exactly a tenth and stays out of "Other".
  addEntry("e2", TxType::expense, 1000, Clock::now(), "cash");
  addEntry("i1", TxType::income, 50000, Clock::now(), "cash");
  // Lies outside both December 2026 and the whole of 2026, so it must not count until the year is
  // set to 2025, where it is the sole expense.
  addEntry("old", TxType::expense, 777, localMidnight(2025y / December / 1d), "cash");
  s().markIdsStale();
  // The board's constructor takes no state, so the state is attached before the board is made.
  VomaScope::attach(&s());
  ReportBoard report;
  EXPECT_EQ(report.year(), 2026);
  EXPECT_EQ(report.month(), 12) << "opens on the current month";
  EXPECT_EQ(report.expenseTotal(), 10000);
  EXPECT_EQ(report.incomeTotal(), 50000);
  EXPECT_FALSE(report.hasCorporate()) << "a book without corporate payments has no such line";
  EXPECT_TRUE(report.canSeeBalance());
  EXPECT_EQ(report.periodLabel(), "December 2026");
  EXPECT_EQ(report.expenseTitle(), "December expenses");
  const QVariantList slices = report.expenseSlices();
  ASSERT_EQ(slices.size(), 2);
  EXPECT_EQ(slices[0].toMap().value("percent").toString(), "90.0");
  EXPECT_EQ(slices[1].toMap().value("name").toString(), "Uncategorized") << "exactly a tenth stands alone";

  // Month 0 selects the whole year, and the label and both titles then name the year alone.
  report.setMonth(0);
  EXPECT_EQ(report.periodLabel(), "2026");
  EXPECT_EQ(report.expenseTitle(), "2026 expenses");
  EXPECT_EQ(report.incomeTitle(), "2026 income");
  report.setYear(2025);
  EXPECT_EQ(report.expenseTotal(), 777);
  EXPECT_TRUE(report.incomeSlices().isEmpty());
  report.setLocaleName("zh");
  EXPECT_EQ(report.periodLabel(), QStringLiteral("2025年"));
  EXPECT_EQ(report.expenseTitle(), QStringLiteral("2025年支出图表"));
  report.setYear(2026);
  // With a month chosen, the Chinese title names just the month and leaves out the year.
  report.setMonth(3);
  EXPECT_EQ(report.incomeTitle(), QStringLiteral("3月份收入图表"));

  becomeNonManager();
  // The right is changed in place, so the listeners are told by hand before the board is read
  // again.
  access().groups().back().viewBalance = false;
  s().notifyListeners();
  EXPECT_FALSE(report.canSeeBalance());
}

}  // namespace
}  // namespace voma::tests
