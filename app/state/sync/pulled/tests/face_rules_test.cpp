#include <gtest/gtest.h>

#include "state/sync/pulled/face_rules.h"

namespace voma {
namespace {

TEST(TakesBookField, TheNewerStampWinsAndEqualStampsSettleOnTheSameTextEverywhere) {
  struct Case {
    std::int64_t pulledAt, localAt;
    const char *pulled, *local;
    bool legacy, taken;
  };
  const Case cases[] = {
      {200, 100, "Alpha", "Beta", false, true},   // newer pulled stamp
      {100, 200, "Zed", "Alpha", false, false},   // older pulled stamp
      {100, 100, "Beta", "Alpha", false, true},   // equal: the text that sorts last
      {100, 100, "Alpha", "Beta", false, false},
      {100, 100, "Same", "Same", false, false},
      {0, 0, "New", "Old", false, false},          // unstamped: a catalog entry leaves it
      {0, 0, "New", "Old", true, true},            // unstamped: a header takes it
      {1, 0, "New", "Old", false, true},
      // Code-unit order, as every peer sorts: U+FF21 sorts after U+1F600.
      {5, 5, "\xEF\xBC\xA1", "\xF0\x9F\x98\x80", false, true},
      {5, 5, "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takesBookField(c.pulledAt, c.localAt, c.pulled, c.local, c.legacy), c.taken)
        << c.pulledAt << " " << c.localAt << " " << c.pulled << " " << c.local << " legacy=" << c.legacy;
    if (c.pulledAt == c.localAt && c.pulledAt > 0 && std::string_view(c.pulled) != c.local) {
      // Both devices end with the same text: exactly one side takes the other's.
      EXPECT_NE(takesBookField(c.localAt, c.pulledAt, c.local, c.pulled, c.legacy), c.taken) << c.pulled;
    }
  }
}

OpRecord bookEdit(std::int64_t atMs, std::string text, std::string scope = "book", std::string action = "edit") {
  OpRecord record;
  record.id = "rec-" + std::to_string(atMs);
  record.at = Clock::fromMillis(atMs);
  record.scope = std::move(scope);
  record.action = std::move(action);
  record.text = std::move(text);
  return record;
}

TEST(LegacyFaceAt, TheLatestBookEditEndingInTheValueGivesTheStamp) {
  const std::vector<OpRecord> records{
      bookEdit(1000, "name: Home→Club"),
      bookEdit(3000, "name: Club→Home"),
      bookEdit(2000, "name: Flat→Club"),
      bookEdit(9000, "name: Flat→Club", "member"),      // another scope
      bookEdit(9100, "name: Flat→Club", "book", "add"),  // another action
      bookEdit(4000, "currency: CNY→USD"),
      bookEdit(5000, "name: X→Two words"),
  };
  struct Case {
    const char *prefix, *value;
    std::int64_t at;
  };
  const Case cases[] = {
      {"name:", "Club", 2000},
      {"name:", "  Club ", 2000},  // the value is trimmed
      {"name:", "Home", 3000},
      {"name:", "Nowhere", 0},
      {"currency:", "USD", 4000},
      {"currency:", "Club", 0},
      {"name:", "Two\nwords", 5000},  // line breaks count as spaces
  };
  for (const Case& c : cases) EXPECT_EQ(legacyFaceAt(records, c.prefix, c.value), c.at) << c.prefix << c.value;
}

TEST(AccountsOutcome, TellsAddedChangedAndShrunk) {
  const AccountsOutcome outcome =
      accountsOutcome({{"acc-1", "a"}, {"acc-2", "b"}, {"acc-3", "c"}}, {{"acc-1", "a"}, {"acc-2", "B"}, {"acc-4", "d"}});
  EXPECT_EQ(outcome.added, std::vector<std::string>{"acc-4"});
  EXPECT_EQ(outcome.changed, std::vector<std::string>{"acc-2"});
  EXPECT_FALSE(outcome.shrank);
  EXPECT_TRUE(accountsOutcome({{"acc-1", "a"}, {"acc-2", "b"}}, {{"acc-1", "a"}}).shrank);
}

}  // namespace
}  // namespace voma
