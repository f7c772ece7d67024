// The clock helper: pinning, millisecond rounding and local time under a pinned zone.
#include <gtest/gtest.h>

#include "domain/common/clock.h"

namespace voma {
namespace {

TEST(Clock, PinnedNowIsReturnedUntilReleased) {
  const TimePoint pinned = Clock::fromMillis(1700000000000);
  Clock::pin(pinned);
  EXPECT_EQ(Clock::now(), pinned);
  Clock::pin(std::nullopt);
  EXPECT_GT(Clock::now(), pinned);
}

TEST(Clock, MillisRoundTowardMinusInfinity) {
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(1999)}), 1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1)}), -1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1000)}), -1);
  EXPECT_EQ(Clock::toMillis(TimePoint{std::chrono::microseconds(-1001)}), -2);
}

// Tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
TEST(Clock, LocalTimeFollowsTheZone) {
  const TimePoint instant = Clock::fromMillis(0) + std::chrono::microseconds(1500);
  const LocalTime local = Clock::toLocal(instant);
  EXPECT_EQ(local, (LocalTime{1970, 1, 1, 8, 0, 0, 1500, 8 * 3600}));
  EXPECT_EQ(Clock::fromLocal(local), instant);
}

}  // namespace
}  // namespace voma
