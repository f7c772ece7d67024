// The rules of the export's screens that need no screen: the filter choice, the
// suggested file name and the progress bar.
#include <gtest/gtest.h>

#include "domain/export/export_file_name.h"
#include "domain/export/export_pick.h"
#include "domain/export/export_progress.h"
#include "domain/tests/zone_guard.h"

namespace voma {
namespace {

TimePoint localMoment(int year, int month, int day, int hour = 0) {
  LocalTime local;
  local.year = year, local.month = month, local.day = day, local.hour = hour;
  return Clock::fromLocal(local);
}

ExportPickItem item(std::string id, std::string label = "") {
  ExportPickItem made;
  made.id = std::move(id);
  // Falls back on made.id, because id itself has been moved from by now.
  made.label = label.empty() ? made.id : std::move(label);
  return made;
}

// Food (a parent) with Lunch and Dinner, then an untitled group of Rent.
std::vector<ExportPickGroup> categoryGroups() {
  ExportPickGroup food;
  food.title = "Food";
  food.groupId = "food";
  food.items = {item("lunch", "Lunch"), item("dinner", "Dinner")};
  // This group gets no groupId, so it has no parent id to be picked along with its items.
  ExportPickGroup rest;
  rest.title = "Other";
  rest.items = {item("rent", "Rent")};
  return {food, rest};
}

TEST(ExportPick, TickingAndUntickingChildrenCarriesTheParentId) {
  // Kept in a variable because food below is a reference into it.
  const auto groups = categoryGroups();
  const ExportPickGroup& food = groups[0];
  // Starts with the parent and a single picked child, so that unticking the child empties the set.
  ExportIdSet picked{"food", "lunch"};
  exportPickSetOne(picked, food, "lunch", false);
  EXPECT_EQ(picked, ExportIdSet{}) << "the only picked child gone, the parent goes too";
  exportPickSetOne(picked, food, "dinner", true);
  EXPECT_EQ(picked, (ExportIdSet{"dinner", "food"}));
  // Lunch goes on and off again while Dinner stays picked, which must bring back the set from
  // before.
  exportPickSetOne(picked, food, "lunch", true);
  exportPickSetOne(picked, food, "lunch", false);
  EXPECT_EQ(picked, (ExportIdSet{"dinner", "food"})) << "a child still picked keeps the parent";
}

TEST(ExportPick, GroupHeaderMarksAndFills) {
  // A copy, since a reference into the temporary vector would dangle after this line.
  const ExportPickGroup food = categoryGroups()[0];
  struct Row {
    ExportIdSet picked;
    ExportPickMark mark;
  };
  // A picked parent id does not make the group full: with "food" and "lunch" the mark is still
  // some, as Dinner is missing.
  const Row rows[] = {{{}, ExportPickMark::none},
                      {{"lunch"}, ExportPickMark::some},
                      {{"food", "lunch"}, ExportPickMark::some},
                      {{"food", "lunch", "dinner"}, ExportPickMark::all}};
  for (const Row& row : rows) EXPECT_EQ(exportGroupMark(row.picked, food), row.mark) << row.picked.size();

  // "rent" belongs to another group and must survive both filling and clearing this one; "lunch"
  // is already there and must not get in the way.
  ExportIdSet mixed{"lunch", "rent"};
  exportPickSetGroup(mixed, food, true);
  EXPECT_EQ(mixed, (ExportIdSet{"dinner", "food", "lunch", "rent"}));
  exportPickSetGroup(mixed, food, false);
  EXPECT_EQ(mixed, ExportIdSet{"rent"});
}

TEST(ExportPick, CountReadsAllUntilSomethingOfferedIsMissing) {
  ExportPickGroup incomes;
  for (const char* id : {"a", "b", "c", "d", "e"}) incomes.items.push_back(item(id));
  const std::vector<ExportPickGroup> groups{incomes};
  struct Row {
    std::optional<ExportIdSet> selection;
    std::size_t picked;
    bool all;
  };
  // No selection at all means everything, 5 of 5, while an empty set means nothing, 0 of 5. The id
  // "gone" is not on offer, so four real ids plus that one count as 4 and not as all.
  const Row rows[] = {{std::nullopt, 5, true},
                      {ExportIdSet{"a", "b", "c", "d"}, 4, false},
                      {ExportIdSet{"a", "b", "c", "d", "e"}, 5, true},
                      {ExportIdSet{"a", "b", "c", "d", "gone"}, 4, false},
                      {ExportIdSet{}, 0, false}};
  for (const Row& row : rows) {
    const ExportPickCount count = exportPickCount(row.selection, groups);
    EXPECT_EQ(count.picked, row.picked);
    EXPECT_EQ(count.total, 5u);
    EXPECT_EQ(count.all(), row.all);
  }
  // Here picked and total are both 0, and that must read as all, unlike an empty set against five
  // offered items.
  EXPECT_TRUE(exportPickCount(ExportIdSet{}, {}).all()) << "nothing offered reads All";
}

TEST(ExportPick, SearchShowsWholeGroupsByTitleElseMatchingItems) {
  ExportPickGroup cash;
  cash.section = "Cash";
  cash.items = {item("wallet", "Wallet")};
  // Only the second line holds "CNY", so the later search for "cny" can match nothing else.
  cash.items[0].secondLine = "CNY";
  ExportPickGroup platform;
  platform.section = "Platform";
  platform.title = "Alipay";
  platform.items = {item("balance", "Balance"), item("yuebao", "Yu'e Bao")};
  const std::vector<ExportPickGroup> groups{cash, platform};

  // An empty search filters nothing out.
  EXPECT_EQ(exportPickFiltered(groups, "").size(), 2u);
  // The text matches the section "Platform" without regard to case, so both items stay although
  // neither contains it.
  const auto bySection = exportPickFiltered(groups, "platf");
  ASSERT_EQ(bySection.size(), 1u);
  EXPECT_EQ(bySection[0].items.size(), 2u);
  // Neither section nor title matches here, so the group keeps its title but is cut down to the
  // one matching item.
  const auto byItem = exportPickFiltered(groups, "bal");
  ASSERT_EQ(byItem.size(), 1u);
  EXPECT_EQ(byItem[0].title, "Alipay");
  ASSERT_EQ(byItem[0].items.size(), 1u);
  EXPECT_EQ(byItem[0].items[0].id, "balance");
  const auto bySecondLine = exportPickFiltered(groups, "cny");
  ASSERT_EQ(bySecondLine.size(), 1u);
  EXPECT_EQ(bySecondLine[0].items[0].id, "wallet");
  EXPECT_TRUE(exportPickFiltered(groups, "nothing here").empty());
}

TEST(ExportFileName, BookNameAndDaysWithRefusedCharactersReplaced) {
  // The range ends at midnight on 1 April, but the names below must show 31 March, the last day
  // inside it.
  const ExportRange march = exportMonthRange(localMoment(2025, 3, 15));
  struct Row {
    std::string book;
    std::string name;
  };
  // Each refused character becomes its own underscore, and neighbours are not merged: the quote
  // and bracket after x give two. The last book name needs the length 7, because its zero byte
  // would otherwise end the text after "nul".
  const Row rows[] = {{"Home", "Home-20250301-20250331.xlsx"},
                      {"a/b:c?d", "a_b_c_d-20250301-20250331.xlsx"},
                      {"<x>\"y\"\\z|*", "_x__y__z__-20250301-20250331.xlsx"},
                      {std::string("nul\0end", 7), "nul_end-20250301-20250331.xlsx"}};
  for (const Row& row : rows) EXPECT_EQ(exportFileName(row.book, march), row.name) << row.book;
}

TEST(ExportFileName, LastDayIsTheCalendarDayBeforeTheEndAcrossDaylightSaving) {
  tests::ZoneGuard zone("Europe/Berlin");
  // 31 March 2024 has 23 hours there: "end minus 24 hours" would land on the 30th.
  EXPECT_EQ(exportFileName("Home", exportMonthRange(localMoment(2024, 3, 15, 12))), "Home-20240301-20240331.xlsx");
  // October has a day of 25 hours in this zone, the opposite shift to March.
  EXPECT_EQ(exportFileName("Home", exportMonthRange(localMoment(2024, 10, 15, 12))), "Home-20241001-20241031.xlsx");
  // Both days are included, so the same day twice is a range of one day, here only 23 hours long.
  const ExportRange oneDay = exportDaysRange({2024, 3, 31}, {2024, 3, 31});
  EXPECT_EQ(oneDay.end - oneDay.start, std::chrono::hours(23));
  EXPECT_EQ(exportLastDay(oneDay.end), (ExportDay{2024, 3, 31}));
}

// The total is 100 rows of 512 units, 1048576 for the known file and 8388608 for the one without a
// size: 51200 + 1048576 + 8388608 = 9488384.
TEST(ExportProgress, BytesWeighTheBarAndTheCollectionEndsAtSevenTenths) {
  TxFile known;
  known.size = 1048576;
  TxFile unknown;
  ExportProgress progress(100, {known, unknown});
  EXPECT_EQ(progress.total(), 9488384);
  // All hundred rows together move the bar by 0.7 * 51200 / 9488384, less than 0.004, and the
  // steps are expected to report nothing.
  for (int row = 0; row < 100; ++row) EXPECT_EQ(progress.step(kExportRowUnits), std::nullopt) << row;
  const auto afterKnown = progress.step(exportFileWeight(known));
  ASSERT_TRUE(afterKnown);
  EXPECT_NEAR(*afterKnown, 0.7 * (51200.0 + 1048576.0) / 9488384.0, 1e-12);
  // Compared without tolerance: the step that completes the work must return exactly 0.7.
  EXPECT_EQ(progress.step(exportFileWeight(unknown)), 0.7);
}

TEST(ExportProgress, EmptyWorkEndsAtOnceAndTheBuilderNeverShowsTheEnd) {
  ExportProgress nothing(0, {});
  // With a total of 0 there is no share to compute, yet the step must still report the end of the
  // collection.
  EXPECT_EQ(nothing.step(0), 0.7);
  struct Row {
    double builder;
    double bar;
  };
  // The builder's share fills the last three tenths: 0.5 gives 0.7 + 0.3 * 0.5 = 0.85. Values
  // below 0 count as 0 and values above 0.99 as 0.99, so the bar stops at 0.997.
  const Row rows[] = {{-1, 0.7}, {0, 0.7}, {0.5, 0.85}, {0.99, 0.997}, {1.0, 0.997}, {2.0, 0.997}};
  for (const Row& row : rows) EXPECT_NEAR(exportBuildingProgress(row.builder), row.bar, 1e-12) << row.builder;
}

}  // namespace
}  // namespace voma
