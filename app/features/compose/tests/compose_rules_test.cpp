// The small rules of the entry sheet: the entry's time, the date label, the saved
// notice and how far the dialog can be dragged. Times are in the pinned zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "features/compose/compose_frame.h"
#include "features/compose/entry_when.h"
#include "features/compose/saved_notice.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

TimePoint local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return Clock::fromLocal(t);
}

TEST(EntryWhen, APickedDayWithoutTimeTakesTheTimeOfSaving) {
  const TimePoint now = local(2026, 3, 14, 9, 41, 7) + std::chrono::milliseconds(250);
  EXPECT_EQ(entryTimeAtSave(std::nullopt, false, now), now) << "no day: the moment of saving";
  EXPECT_EQ(entryTimeAtSave(local(2026, 3, 2, 18, 5), true, now), local(2026, 3, 2, 18, 5));
  EXPECT_EQ(entryTimeAtSave(local(2026, 3, 2), false, now), local(2026, 3, 2, 9, 41, 7))
      << "that day, the clock's time, no milliseconds";
}

TEST(EntryWhen, DateLabelsNameTheNearDays) {
  const TimePoint now = local(2026, 3, 14, 23, 30);
  struct Case {
    TimePoint day;
    bool hasTime;
    const char* language;
    const char* label;
  };
  const Case cases[] = {
      {local(2026, 3, 14, 0, 5), false, "en", "Today 3/14"},
      {local(2026, 3, 15, 8, 0), true, "en", "Tomorrow 3/15 08:00"},
      {local(2026, 3, 16), false, "en", "In 2 days 3/16"},
      {local(2026, 3, 13), false, "ru", "Вчера 13.3"},
      {local(2026, 3, 12), false, "zh", "前天 3月12日"},
      {local(2026, 3, 19), false, "en", "3/19"},
      {local(2026, 3, 19, 7, 3), true, "zh", "3月19日 07:03"},
      {local(2025, 12, 31), false, "ru", "31.12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryDateLabel(c.day, c.hasTime, now, lookupAppLocalizations(c.language)).toStdString(), c.label);
  }
}

// Sets the process's time zone for one test and puts the old one back.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    old_ ? setenv("TZ", old_->c_str(), 1) : unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(EntryWhen, DateLabelsCountCalendarDaysAcrossClockChanges) {
  struct Case {
    const char* zone;
    TimePoint (*now)();
    TimePoint (*day)();
    const char* label;
  };
  // Each case reads its times in its own zone, so the times are made inside it.
  const Case cases[] = {
      // The morning after the spring change: yesterday's midnight is 23 hours back.
      {"Europe/Berlin", [] { return local(2026, 3, 30, 9, 0); }, [] { return local(2026, 3, 29, 12, 0); }, "Yesterday 3/29"},
      {"Europe/Berlin", [] { return local(2026, 3, 30, 9, 0); }, [] { return local(2026, 3, 28, 12, 0); }, "2 days ago 3/28"},
      {"Europe/Berlin", [] { return local(2026, 3, 28, 9, 0); }, [] { return local(2026, 3, 30, 1, 0); }, "In 2 days 3/30"},
      {"America/New_York", [] { return local(2026, 3, 9, 8, 0); }, [] { return local(2026, 3, 8, 20, 0); }, "Yesterday 3/8"},
      // The autumn change makes a 25-hour day.
      {"America/New_York", [] { return local(2026, 11, 1, 23, 0); }, [] { return local(2026, 11, 2, 0, 30); }, "Tomorrow 11/2"},
      {"Europe/Berlin", [] { return local(2026, 10, 25, 1, 0); }, [] { return local(2026, 10, 27, 0, 0); }, "In 2 days 10/27"},
  };
  for (const Case& c : cases) {
    const ZoneForTest zone(c.zone);
    EXPECT_EQ(entryDateLabel(c.day(), false, c.now(), lookupAppLocalizations("en")).toStdString(), c.label) << c.zone;
  }
}

TEST(SavedNotice, AmountsWithoutTrailingZerosAndBothSidesOfATransfer) {
  const AppLocalizations& en = lookupAppLocalizations("en");
  EXPECT_EQ(savedNotice({TxType::expense, 1250, "CNY", std::nullopt, ""}, en), QStringLiteral("Expense 12.50(CNY) saved"));
  EXPECT_EQ(savedNotice({TxType::transfer, 100000, "CNY", 14000, "USD"}, en),
            QStringLiteral("Transfer 1000(CNY) → 140(USD) saved"));
  EXPECT_EQ(savedNotice({TxType::income, 5, "", std::nullopt, ""}, lookupAppLocalizations("zh")),
            QStringLiteral("收入 0.05() 已记"));
  EXPECT_EQ(noticeAmount(1200, "CNY"), QStringLiteral("12"));
  EXPECT_EQ(noticeAmount(123456789, "CNY"), QStringLiteral("1234567.89")) << "no grouping";
  EXPECT_EQ(noticeAmount(150000000, "BTC"), QStringLiteral("1.5"));
}

TEST(ComposeFrame, DraggingStopsWhereEnoughOfTheDialogStaysInside) {
  const double w = 1280, h = 720;
  // 120 px stay inside on either side; the top stays 24 px above the window's top at most.
  EXPECT_EQ(clampComposeOffset({-5000, -5000}, w, h), QPointF(-(w + 840) / 2 + 120, (640 - h) / 2 - 24));
  EXPECT_EQ(clampComposeOffset({5000, 5000}, w, h), QPointF((w + 840) / 2 - 120, (h + 640) / 2 - 56));
  EXPECT_EQ(clampComposeOffset({30, -20}, w, h), QPointF(30, -20));
  const QPointF left = clampComposeOffset({-5000, 0}, w, h);
  EXPECT_DOUBLE_EQ((w - 840) / 2 + left.x() + 840, 120) << "the right edge 120 px inside the window";
}

}  // namespace
}  // namespace voma
