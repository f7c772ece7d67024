/*
 * Checks the row texts against fixed labels, then the preset date ranges and the size text. The
 * two known accounts have different currencies, so a transfer between them shows both sides
 * separately. Moments made from local calendar fields are compared with local results, which keeps
 * those cases independent of the zone.
 */
#include "domain/export/export_rows.h"

#include <gtest/gtest.h>

#include "domain/export/export_ranges.h"
#include "domain/tests/zone_guard.h"

namespace voma {
namespace {

// Fields not set here keep the defaults of LocalTime.
TimePoint localMoment(int year, int month, int day, int hour = 0, int minute = 0) {
  LocalTime local;
  local.year = year, local.month = month, local.day = day, local.hour = hour, local.minute = minute;
  return Clock::fromLocal(local);
}

BookExportLabels rowLabels() {
  BookExportLabels labels;
  labels.account = [](const std::optional<std::string>& id) -> std::string {
    // An empty optional equals no literal, so a missing id falls through to the same "" as an
    // unknown one.
    if (id == "cash") return "Cash";
    if (id == "card") return "Card";
    return "";
  };
  labels.accountCurrency = [](const std::optional<std::string>& id) -> std::optional<std::string> {
    if (id == "cash") return "CNY";
    if (id == "card") return "USD";
    return std::nullopt;
  };
  labels.category = [](const std::optional<std::string>& id) -> std::pair<std::string, std::string> {
    if (id == "lunch") return {"Food", "Lunch"};
    return {"", ""};
  };
  labels.member = [](const std::string& id) { return "Member " + id; };
  labels.hiddenAccount = "Hidden account";
  return labels;
}

TEST(ExportRows, AmountTexts) {
  // The rows cover the edges of the formatting: -5 keeps its sign although the whole part is 0, 5
  // ETH is padded to eight decimals, and INT64_MIN has no positive counterpart in the signed type.
  const struct {
    std::int64_t units;
    std::string currency, text;
  } rows[] = {{12345, "CNY", "123.45"},       {-5, "CNY", "-0.05"},          {0, "CNY", "0.00"},
              {100000000, "BTC", "1.00000000"}, {-123456, "USD", "-1234.56"},  {5, "ETH", "0.00000005"},
              {1500, "JPY", "15.00"},            {INT64_MIN, "CNY", "-92233720368547758.08"}};
  for (const auto& row : rows) EXPECT_EQ(exportAmountText(row.units, row.currency), row.text) << row.units;
}

// The second moment is fixed in UTC, so its expectations need a local zone eight hours ahead,
// where 16:30 passes midnight into the next day.
TEST(ExportRows, DayAndClockAreLocal) {
  EXPECT_EQ(exportDay(localMoment(2024, 3, 5, 9, 7)), "2024-03-05");
  EXPECT_EQ(exportClock(localMoment(2024, 3, 5, 9, 7)), "09:07");
  // 2024-03-04 16:30 UTC is the 5th, 00:30 in Shanghai.
  EXPECT_EQ(exportDay(Clock::fromMillis(1709569800000)), "2024-03-05");
  EXPECT_EQ(exportClock(Clock::fromMillis(1709569800000)), "00:30");
}

TEST(ExportRows, FlowRow) {
  Tx tx;
  tx.happenedAt = localMoment(2024, 3, 5, 9, 7);
  tx.categoryId = "lunch";
  tx.accountId = "cash";
  tx.amountCents = 12345;
  tx.currency = "CNY";
  tx.memberId = "7";
  tx.note = "noodles";
  EXPECT_EQ(exportFlowRow(tx, rowLabels()), (std::vector<std::string>{"2024-03-05", "09:07", "Food", "Lunch", "Cash",
                                                                       "123.45", "CNY", "Member 7", "noodles"}));
  // A missing category and an unknown account must leave blank cells, not shorten the row: columns
  // 2, 3 and 4 are still there.
  tx.categoryId.reset();
  tx.accountId = "gone";
  const auto row = exportFlowRow(tx, rowLabels());
  EXPECT_EQ(row[2], "");
  EXPECT_EQ(row[3], "");
  EXPECT_EQ(row[4], "");
}

TEST(ExportRows, TransferRows) {
  Tx tx;
  tx.type = TxType::transfer;
  tx.happenedAt = localMoment(2024, 3, 5, 9, 7);
  tx.accountId = "cash";
  tx.toAccountId = "card";
  tx.amountCents = 70000;
  tx.currency = "CNY";
  // The stated incoming amount, 9800 in USD, must appear as "98.00" and not be worked out from the
  // 700.00 CNY.
  tx.toAmountCents = 9800;
  tx.memberId = "1";
  tx.note = "fx";
  // The hidden case keeps "card" as its target, so it proves that the flag alone blanks currency
  // and amount. The unknown target has no title or currency to show, and its incoming amount is
  // blank as well.
  const struct {
    std::string name;
    bool hidden;
    std::optional<std::string> to;
    std::vector<std::string> row;
  } rows[] = {
      {"stated", false, "card",
       {"2024-03-05", "09:07", "Cash", "700.00", "CNY", "Card", "98.00", "USD", "Member 1", "fx"}},
      {"hidden", true, "card",
       {"2024-03-05", "09:07", "Cash", "700.00", "CNY", "Hidden account", "", "", "Member 1", "fx"}},
      {"unknown target", false, "gone", {"2024-03-05", "09:07", "Cash", "700.00", "CNY", "", "", "", "Member 1", "fx"}},
  };
  for (const auto& row : rows) {
    // A copy per case, so that one row's flag and target do not reach the next.
    Tx t = tx;
    t.hiddenCounterparty = row.hidden;
    t.toAccountId = row.to;
    EXPECT_EQ(exportTransferRow(t, rowLabels()), row.row) << row.name;
  }
  Tx same = tx;
  same.toAccountId = "cash";
  // With no stated incoming amount and one currency on both sides, the incoming amount (column 6)
  // equals the outgoing one.
  same.toAmountCents.reset();
  EXPECT_EQ(exportTransferRow(same, rowLabels())[6], "700.00");
}

TEST(ExportRanges, WeekMonthYear) {
  // 2024-03-10 is a Sunday.
  EXPECT_EQ(exportWeekRange(localMoment(2024, 3, 10, 23, 59)),
            (ExportRange{localMoment(2024, 3, 4), localMoment(2024, 3, 11)}));
  // Monday at midnight already belongs to the week it starts, not to the one that ends there.
  EXPECT_EQ(exportWeekRange(localMoment(2024, 3, 4)), (ExportRange{localMoment(2024, 3, 4), localMoment(2024, 3, 11)}));
  // A Wednesday whose week began in the old year: the range crosses the year's end.
  EXPECT_EQ(exportWeekRange(localMoment(2025, 1, 1, 12)),
            (ExportRange{localMoment(2024, 12, 30), localMoment(2025, 1, 6)}));
  // The month after December is January of the next year.
  EXPECT_EQ(exportMonthRange(localMoment(2024, 12, 31, 18)),
            (ExportRange{localMoment(2024, 12, 1), localMoment(2025, 1, 1)}));
  EXPECT_EQ(exportYearRange(localMoment(2024, 6, 15)), (ExportRange{localMoment(2024, 1, 1), localMoment(2025, 1, 1)}));
}

TEST(ExportRanges, WeekStaysWholeDaysAcrossDaylightSaving) {
  // The guard comes before any moment is made, because localMoment reads the zone in force.
  tests::ZoneGuard zone("Europe/Berlin");
  // Clocks go forward on Sunday 2024-03-31; the week still ends at the next Monday's midnight.
  const ExportRange week = exportWeekRange(localMoment(2024, 3, 31, 12));
  EXPECT_EQ(Clock::toLocal(week.start).day, 25);
  EXPECT_EQ(Clock::toLocal(week.end).day, 1);
  EXPECT_EQ(Clock::toLocal(week.end).hour, 0);
  // The skipped hour leaves 7 * 24 - 1 = 167 hours, so adding a fixed 168 to the start would miss
  // midnight.
  EXPECT_EQ(week.end - week.start, std::chrono::hours(7 * 24 - 1));
}

TEST(ExportRanges, SizeTexts) {
  // The unit is chosen before rounding: one byte below 1 GiB still reads "1024.0 MB", while
  // 1610612736 / 1073741824 gives "1.5 GB".
  const std::pair<std::int64_t, std::string> rows[] = {
      {314572801, "300.0 MB"}, {1073741824, "1.0 GB"}, {1073741823, "1024.0 MB"}, {0, "0.0 MB"}, {1610612736, "1.5 GB"}};
  for (const auto& [bytes, text] : rows) EXPECT_EQ(exportSizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace voma
