// The owner roster both ways, and the creating device read from a minted id.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/sync/canonical_json.h"
#include "domain/sync/owner_roster.h"

namespace voma {
namespace {

TEST(OwnerRoster, OutSortedTrimmedAndWithTwoKinds) {
  const Json roster = ownerRosterJson({{"d2", "C2", " Laptop ", "desktop"},
                                       {"", "C0", "no id", "desktop"},
                                       {"d1", "C1", "Phone", "tablet"}});
  EXPECT_EQ(canonicalJson(roster),
            R"([{"id":"d1","code":"C1","name":"Phone","kind":"phone"},)"
            R"({"id":"d2","code":"C2","name":"Laptop","kind":"desktop"}])");
  EXPECT_EQ(canonicalJson(ownersSyncPlain(roster[0])),
            R"({"kind":"owners_put","devices":[{"id":"d1","code":"C1","name":"Phone","kind":"phone"}]})");
}

TEST(OwnerRoster, InReadsAnyValueAsText) {
  const auto entries = ownerRosterEntries(Json::parse(R"([{"id":12,"name":"A"},"loose",{"id":"d3","kind":"tablet"}])"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (OwnerRosterEntry{"12", "", "A", "phone"})) << "numeric id as text, missing kind is phone";
  EXPECT_EQ(entries[1].kind, "tablet") << "kinds are kept as sent";
  EXPECT_TRUE(ownerRosterEntries(Json::parse(R"({"id":"d1"})")).empty());
}

TEST(OwnerRoster, RecordedOwnerDevice) {
  EXPECT_EQ(recordedOwnerDevice("book-ab3x9-d0123456789abcdef"), "d0123456789abcdef");
  EXPECT_EQ(recordedOwnerDevice("acc-3"), std::nullopt);
  EXPECT_EQ(recordedOwnerDevice("book-ab3x9-D0123456789abcdef"), std::nullopt) << "upper-case D";
  EXPECT_EQ(recordedOwnerDevice("d0123456789"), std::nullopt) << "no dash";
  EXPECT_EQ(recordedOwnerDevice("x-d0123456"), std::nullopt) << "seven digits";
}

}  // namespace
}  // namespace voma
