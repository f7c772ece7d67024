// Amount colours, the counting money display, the progress figures and where
// the notices lie.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <limits>

#include "widgets/amount_colors.h"
#include "widgets/money_counter.h"
#include "widgets/notice_span.h"
#include "widgets/task_progress.h"

namespace voma {
namespace {

constexpr QRgb kInk = 0xFF1C1C1C;

TEST(AmountColors, FollowTypeKindAndSign) {
  EXPECT_EQ(txAmountColor(TxType::expense, false), 0xFF4BB8B2u);
  EXPECT_EQ(txAmountColor(TxType::income, true), 0xFFB84B50u);
  // For a transfer the flag alone picks between the light and the dark tone.
  EXPECT_EQ(txAmountColor(TxType::transfer, true), 0xFFC8C2B6u);
  EXPECT_EQ(txAmountColor(TxType::transfer, false), 0xFF4A4540u);
  // Document kinds come as strings and fall into the same colours as entries: these three match an
  // expense, the next three a transfer with the flag off.
  for (const char* kind : {"reimburse", "payment", "expense"}) EXPECT_EQ(docAmountColor(kind, false), 0xFF4BB8B2u);
  for (const char* kind : {"advance", "collect", "transfer"}) EXPECT_EQ(docAmountColor(kind, false), 0xFF4A4540u);
  EXPECT_EQ(docAmountColor("income", true), 0xFFB84B50u);
  EXPECT_EQ(flowBalanceColor(1, kInk), 0xFFB84B50u);
  EXPECT_EQ(flowBalanceColor(-1, kInk), 0xFF4BB8B2u);
  // Zero has no colour of its own and takes the one passed in.
  EXPECT_EQ(flowBalanceColor(0, kInk), kInk);
}

// The widest stretch clear of the bars' actions, or the whole width when the
// stretches left are too narrow for a card.
TEST(NoticeSpans, TakeTheWidestStretchClearOfTheActions) {
  struct Case {
    const char* what;
    double width;
    std::vector<TakenRange> taken;
    double left;
    double spanWidth;
  };
  // Spans keep 16 from the page's edges and 8 from an action. Between 56 and 352 that gives 64 to
  // 344, 280 wide. In the last case 56 to 256 would leave only 184, so the whole width less its
  // margins is used: 360 - 32 = 328.
  const Case cases[] = {
      {"nothing taken", 420, {}, 16, 388},
      {"back and Save of a narrow page", 420, {{0, 56}, {352, 412}}, 64, 280},
      {"a wide panel's close and Save: over its title", 1280, {{360, 416}, {852, 912}}, 424, 420},
      {"unsorted and overlapping", 1280, {{900, 1000}, {0, 56}, {950, 1100}, {40, 300}}, 308, 584},
      {"an action at the edge", 420, {{380, 420}}, 16, 356},
      {"too narrow between them", 360, {{0, 56}, {256, 352}}, 16, 328},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NoticeSpan span = noticeSpan(c.width, c.taken);
    EXPECT_DOUBLE_EQ(span.left, c.left);
    EXPECT_DOUBLE_EQ(span.width, c.spanWidth);
  }
}

TEST(MoneyCounting, RoundsTheEasedStepHalfAwayFromZero) {
  EXPECT_EQ(countingValue(0, 1000, 0), 0);
  EXPECT_EQ(countingValue(0, 1000, 1), 1000);
  EXPECT_EQ(countingValue(0, 3, 0.5), 2);     // 1.5 → 2
  EXPECT_EQ(countingValue(0, -3, 0.5), -2);   // −1.5 → −2
  EXPECT_EQ(countingValue(100, 0, 0.25), 75);
  // The distance between these limits does not fit in 64 bits, and a double cannot hold the
  // maximum exactly, so a finished count must still land on its target to the cent.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(countingValue(kMin, kMax, 1), kMax);
  EXPECT_EQ(countingValue(kMax, kMin, 1), kMin);
}

// The counter already shows 0, so a first target of 0 leaves nothing to animate.
TEST(MoneyCounting, FirstZeroAmountStandsStill) {
  MoneyCounter counter;
  QSignalSpy restarts(&counter, &MoneyCounter::restart);
  counter.setTarget(0);
  EXPECT_EQ(restarts.count(), 0);
  EXPECT_EQ(counter.shown(), 0);
}

TEST(MoneyCounting, ANewAmountCountsOnFromTheValueShown) {
  MoneyCounter counter;
  QSignalSpy restarts(&counter, &MoneyCounter::restart);
  counter.setTarget(1000);
  EXPECT_EQ(restarts.count(), 1);
  EXPECT_EQ(counter.shown(), 0);
  counter.setProgress(0.5);  // halfway through counting up to 1000
  EXPECT_EQ(counter.shown(), 500);
  // A change in mid-count starts from the 500 on screen, not from 0 or 1000, so the figure does
  // not jump.
  counter.setTarget(3000);
  EXPECT_EQ(restarts.count(), 2);
  EXPECT_EQ(counter.from(), 500);
  EXPECT_EQ(counter.shown(), 500);
  counter.setProgress(0.5);
  // 500 + 0.5 × (3000 - 500) = 1750.
  EXPECT_EQ(counter.shown(), 1750);
  counter.setProgress(1);
  // Ending the run moves the starting value up to the target, ready for the next count.
  counter.finished();
  EXPECT_EQ(counter.from(), 3000);
  EXPECT_EQ(counter.shown(), 3000);
  counter.setTarget(3000);  // the same amount again changes nothing
  EXPECT_EQ(restarts.count(), 2);
}

TEST(TaskProgressRules, PercentNeverShows100BeforeTheTaskIsFinished) {
  struct Case {
    const char* name;
    bool hasProgress;
    int64_t done;
    int64_t total;
    bool finished;
    std::optional<int> percent;
    int64_t counter;
  };
  // 12 of 12 stays at 99 until the task is finished. 4 of 12 is 33.3 and is cut to 33. A total of
  // 0 gives no percent, which also avoids dividing by it.
  const Case cases[] = {
      {"done equals total, unfinished", true, 12, 12, false, 99, 12},
      {"finished", true, 12, 12, true, 100, 12},
      {"more than total is clamped", true, 20, 12, true, 100, 12},
      {"negative done shows 0", true, -3, 12, false, 0, 0},
      {"a third", true, 4, 12, false, 33, 4},
      {"total 0 is unknown", true, 0, 0, false, std::nullopt, 0},
      {"no pair is unknown", false, 5, 10, false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const bool known = progressKnown(c.hasProgress, c.total);
    // The clamped target feeds both figures, so 20 of 12 counts as 12 and -3 as 0; an unknown
    // progress gives 0.
    const double shown = progressTarget(known, c.done, c.total);
    EXPECT_EQ(progressPercent(known, shown, c.total, c.finished), c.percent) << c.name;
    EXPECT_EQ(progressCounterDone(shown, c.total), c.counter) << c.name;
  }
}

TEST(TaskProgressRules, GlidingValuesFloorThePercentAndRoundTheCounter) {
  // Whole steps only: 2.9 counts as 2, giving 66, where the unfloored value would give 96.
  EXPECT_EQ(progressPercent(true, 2.9, 3, false), 66);  // floor(2) × 100 / 3
  EXPECT_EQ(progressCounterDone(2.5, 3), 3);
  EXPECT_EQ(progressCounterDone(2.4, 3), 2);
}

// The result is the nearest position at or after the current one whose last digit is the wanted
// digit, so 7 to 2 goes on to 12 instead of back.
TEST(RollingDigit, AlwaysRollsForward) {
  EXPECT_EQ(rollTarget(8, 9), 9);
  EXPECT_EQ(rollTarget(9, 0), 10);     // 9 → 0 rolls on to the next ten
  EXPECT_EQ(rollTarget(10, 1), 11);
  EXPECT_EQ(rollTarget(3, 3), 3);      // unchanged digit stays
  EXPECT_EQ(rollTarget(7, 2), 12);
  EXPECT_EQ(rollTarget(25.4, 5), 35);  // mid-roll past 5 goes round once more
  EXPECT_EQ(rollTarget(25.4, 6), 26);
}

}  // namespace
}  // namespace voma
