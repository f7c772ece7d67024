// The report's pie slices: a tenth of the pie stands alone, the rest is "Other".
#include <gtest/gtest.h>

#include "features/reports/report_slices.h"

namespace voma {
namespace {

// The name is built from the id, so a name that was replaced can be told from one that was kept.
// Icon and color stay at their defaults.
CategorySlice slice(const std::string& id, std::int64_t cents, int count = 1) {
  CategorySlice s;
  s.id = id;
  s.name = "name " + id;
  s.cents = cents;
  s.count = count;
  return s;
}

std::vector<std::string> idsOf(const std::vector<CategorySlice>& slices) {
  std::vector<std::string> ids;
  for (const auto& s : slices) ids.push_back(s.id);
  return ids;
}

std::vector<CategorySlice> slicesOf(const std::vector<CategorySlice>& rank) {
  return reportSlices(rank, QStringLiteral("Uncategorized"), QStringLiteral("Other"));
}

TEST(ReportSlices, ATenthStandsAloneJustBelowJoinsOther) {
  const auto exact = slicesOf({slice("a", 900), slice("b", 100)});
  EXPECT_EQ(idsOf(exact), (std::vector<std::string>{"a", "b"})) << "exactly 10 % stands alone";
  // The total is still 1000, so 99 is one cent short of the tenth. The count of 3 differs from the
  // default to prove that counts move into the shared slice.
  const auto below = slicesOf({slice("a", 901), slice("b", 99, 3)});
  ASSERT_EQ(idsOf(below), (std::vector<std::string>{"a", "_other"}));
  EXPECT_EQ(below[1].name, "Other");
  EXPECT_EQ(below[1].cents, 99);
  EXPECT_EQ(below[1].count, 3);
  EXPECT_EQ(below[1].color, kOtherSliceColor);
}

TEST(ReportSlices, ElevenEqualSlicesAreOnlyOther) {
  std::vector<CategorySlice> rank;
  // Each slice is 500 of 5500, about 9.1 percent, so none reaches the tenth and the shared slice
  // takes everything: 11 times 500 cents and 11 times 2 entries.
  for (int i = 0; i < 11; ++i) rank.push_back(slice("c" + std::to_string(i), 500, 2));
  const auto slices = slicesOf(rank);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].id, "_other");
  EXPECT_EQ(slices[0].cents, 5500);
  EXPECT_EQ(slices[0].count, 22);
}

TEST(ReportSlices, UncategorizedKeepsItsPlaceAndNothingOrNegativeDrops) {
  // The 0 and the -50 are dropped before summing, which leaves a total of 1000 and puts the
  // smallest kept slice at 20 percent. The uncategorized slice keeps its empty id; its name, icon
  // and color are what change.
  const auto slices = slicesOf({slice("a", 500), slice("", 300, 4), slice("z", 0), slice("n", -50), slice("b", 200)});
  ASSERT_EQ(idsOf(slices), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(slices[1].name, "Uncategorized");
  EXPECT_EQ(slices[1].icon, "other");
  EXPECT_EQ(slices[1].color, kUncategorizedSliceColor);
  EXPECT_EQ(slices[1].count, 4);
  // With no positive slice the total is 0 and the result is empty, without even a shared slice.
  EXPECT_TRUE(slicesOf({slice("z", 0)}).empty());
  EXPECT_TRUE(slicesOf({}).empty());
}

TEST(ReportSlices, PercentTextsWithOneDecimal) {
  EXPECT_EQ(slicePercentText(1, 8), QStringLiteral("12.5"));
  EXPECT_EQ(slicePercentText(1, 3), QStringLiteral("33.3"));
  // 666.67 tenths plus 0.5 floors to 667, so the text rounds up where 33.3 above rounds down.
  EXPECT_EQ(slicePercentText(2, 3), QStringLiteral("66.7"));
  EXPECT_EQ(slicePercentText(1, 16), QStringLiteral("6.3")) << "6.25 rounds up";
  EXPECT_EQ(slicePercentText(5, 5), QStringLiteral("100.0"));
  // An empty pie is answered before the division.
  EXPECT_EQ(slicePercentText(0, 0), QStringLiteral("0.0"));
}

}  // namespace
}  // namespace voma
