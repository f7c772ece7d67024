/*
 * Covers ordering, rejection and display of version texts. The ordering table holds numbers too
 * long for any integer type, and the rejection test checks that isAppVersion and
 * compareAppVersions agree on what is malformed.
 */
#include <gtest/gtest.h>

#include "domain/update/app_version.h"
#include "domain/update/update_failure.h"

namespace voma {
namespace {

TEST(AppVersions, CompareNumberByNumberInOrder) {
  struct Row {
    const char* a;
    const char* b;
    int order;
  };
  const Row rows[] = {
      {"1.2.10+3", "1.2.9+40", 1},
      {"1.2.3+7", "1.2.3+7", 0},
      {"1.2.3+7", "1.2.3+8", -1},
      {"2.0.0+1", "1.99.99+99", 1},
      {"1.10.0+1", "1.9.0+1", 1},
      {"01.2.3+7", "1.2.3+007", 0},
      // Longer than any integer type: still compared as the numbers they write.
      {"1.99999999999999999999.0+1", "1.99999999999999999998.0+1", 1},
      {"1.2.3+100000000000000000000000", "1.2.3+99999999999999999999999", 1},
      {"0.0.0+0", "0.0.0+0", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(compareAppVersions(row.a, row.b), row.order) << row.a << " vs " << row.b;
    // Swapping the sides must flip the sign, so each row also tests the opposite order.
    EXPECT_EQ(compareAppVersions(row.b, row.a), -row.order) << row.b << " vs " << row.a;
  }
}

TEST(AppVersions, AnythingButFourNumbersIsInvalid) {
  // The last entry has enough digits but lacks two of the separators, so it is the form that fails
  // it and not the length.
  for (const char* bad : {"1.2.3", "1.2+3", "1.2.3.4+5", "1.2.3+", "1.2.3+x", "v1.2.3+4", "1.2.3+4 ", " 1.2.3+4",
                          "1..3+4", "1.2.3+4+5", "1.2.-3+4", "", "1.99999999999999999999"}) {
    EXPECT_FALSE(isAppVersion(bad)) << bad;
    try {
      compareAppVersions(bad, "1.2.3+4");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const UpdateFailure& failure) {
      EXPECT_STREQ(failure.what(), "Invalid app version") << bad;
    }
    // The bad text also goes in as the second argument, because each side is validated separately.
    EXPECT_THROW(compareAppVersions("1.2.3+4", bad), UpdateFailure) << bad;
  }
}

TEST(AppVersions, DisplayCutsAtTheFirstPlus) {
  const std::pair<const char*, const char*> rows[] = {
      {"1.1.5+51", "1.1.5"}, {"1.1.5", "1.1.5"}, {"1.1.5+51+2", "1.1.5"}, {"+7", ""}, {"", ""}};
  // Display does no validation: "+7" gives an empty text instead of a failure.
  for (const auto& [version, shown] : rows) EXPECT_EQ(displayAppVersion(version), shown) << version;
}

}  // namespace
}  // namespace voma
