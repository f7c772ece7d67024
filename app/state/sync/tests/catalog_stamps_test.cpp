// Edit stamps move past the previous stamp even with a clock behind, and only
// the entries edited here become catalog edits.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "state/sync/catalog_stamps.h"

namespace voma::tests {
namespace {

TEST(CatalogStamps, ALocalEditStampsAboveThePreviousStampEvenWithTheClockBehind) {
  CatalogStamps stamps;
  const std::int64_t stamp = 1'800'000'000'000;
  // Ten minutes is 600,000 ms, so the clock reads 1,799,999,400,000, below the stamp that Tea
  // already carries.
  const std::int64_t behind = stamp - 10 * 60 * 1000;
  stamps.stamp("b1", {{"b:m1", "Tea", stamp}, {"b:m2", "Rice", 50}}, behind, true);
  struct Case {
    const char* name;
    CatalogRow row;
    std::int64_t expected;
  };
  // The edited and new rows fit the larger of now and old + 1: Green tea gets 1,800,000,000,001
  // because now is lower, while Brown rice gets now because 51 is far below it.
  const Case cases[] = {
      {"edited with the clock behind: old + 1", {"b:m1", "Green tea", stamp}, stamp + 1},
      {"edited with the clock ahead: now", {"b:m2", "Brown rice", 50}, behind},
      {"unchanged rows keep their stamp", {"b:m2", "Rice", 50}, 50},
      {"a new row is stamped now", {"b:m3", "Salt", 0}, behind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh stamps for each case, since two cases share b:m2: after Brown rice, plain Rice would
    // count as another edit and lose its 50.
    CatalogStamps each;
    each.stamp("b1", {{"b:m1", "Tea", stamp}, {"b:m2", "Rice", 50}}, behind, true);
    EXPECT_EQ(each.stamp("b1", {c.row}, behind, false), std::vector<std::int64_t>{c.expected});
  }
}

TEST(CatalogStamps, EditingOneGroupEntersOnlyItsEntryKey) {
  const auto catalog = [](const std::string& secondName) {
    return Json{{"kind", "catalog_put"},
                {"members", Json::array()},
                {"permGroups", Json::array({Json{{"id", "g1"}, {"name", "Staff"}}, Json{{"id", "g2"}, {"name", secondName}}})},
                {"merchants", Json::array()},
                {"pipelines", Json::array()},
                {"features", Json::object()},
                {"fx", Json::object()}};
  };
  CatalogStamps stamps;
  Json current = catalog("Guests");
  // Captures the catalog by reference, so the digests are of whatever it holds when called;
  // observing before the rename makes Guests the baseline.
  const auto digestsOf = [&](const std::optional<std::set<std::string>>& keys) { return catalogDigests(current, keys); };
  stamps.observe("b1", digestsOf);
  current = catalog("Visitors");
  std::set<std::string> edits;
  stamps.recordIntent("b1", catalogDigests(current), edits);
  EXPECT_EQ(edits, std::set<std::string>{"catalog/permGroups/g2"});
  // A second, empty set is needed because the first still holds the g2 key and would hide whether
  // the repeat call added it again.
  std::set<std::string> again;
  stamps.recordIntent("b1", catalogDigests(current), again);
  EXPECT_TRUE(again.empty()) << "recorded edits are observed";
}

}  // namespace
}  // namespace voma::tests
