/*
 * Pins the stored JSON text that keeps one entry per book, by writing entries with
 * writeComposeLast and reading them back with readComposeLast. The writer takes the previous text
 * and returns a new one, so a test with several writes passes each result on to the next call.
 * Exact strings fix the key order, and parsed results show which keys are written conditionally.
 * Malformed text is checked from both sides: how it reads, and what a write makes of it.
 */
#include <gtest/gtest.h>

#include "domain/amounts/compose_last.h"
#include "domain/common/json.h"

namespace voma {
namespace {

// Leaves doc, corp and categoryId at their defaults, which is why the expected text below has null
// for doc and categoryId and no corp key at all.
ComposeLast sample() {
  ComposeLast last;
  last.shortcut = true;
  last.type = TxType::transfer;
  last.accountId = "a1";
  last.toAccountId = "a2";
  last.memberId = "m1";
  return last;
}

TEST(ComposeLastTest, WritesTheEntryKeysInOrder) {
  const std::string text = writeComposeLast("", "b1", sample());
  EXPECT_EQ(text,
            R"({"b1":{"shortcut":true,"type":"transfer","doc":null,"accountId":"a1","toAccountId":"a2",)"
            R"("categoryId":null,"memberId":"m1"}})");
  EXPECT_EQ(readComposeLast(text, "b1"), sample());
  EXPECT_EQ(readComposeLast(text, "b2"), std::nullopt);
}

TEST(ComposeLastTest, CorpIsWrittenOnlyForACorporatePayment) {
  ComposeLast payment;
  payment.doc = BookDocKind::payment;
  payment.corp = true;
  const Json corporate = Json::parse(writeComposeLast("", "b", payment))["b"];
  EXPECT_EQ(corporate["doc"], "payment");
  EXPECT_EQ(corporate["corp"], true);
  EXPECT_EQ(readComposeLast(writeComposeLast("", "b", payment), "b"), payment);

  payment.corp = false;
  EXPECT_FALSE(Json::parse(writeComposeLast("", "b", payment))["b"].contains("corp"));

  ComposeLast advance;
  advance.doc = BookDocKind::advance;
  // The flag is set here as well, so only the document kind can be what keeps corp out of the
  // text.
  advance.corp = true;
  EXPECT_FALSE(Json::parse(writeComposeLast("", "b", advance))["b"].contains("corp"));

  ComposeLast plainExpense;
  plainExpense.doc = BookDocKind::expense;  // not a kind worth remembering
  EXPECT_EQ(Json::parse(writeComposeLast("", "b", plainExpense))["b"]["doc"], nullptr);
}

TEST(ComposeLastTest, KeepsOtherBooksAndTheirPlaces) {
  std::string text = writeComposeLast("", "b1", sample());
  text = writeComposeLast(text, "b2", ComposeLast{});
  ComposeLast changed = sample();
  changed.type = TxType::income;
  // Writing b1 again after b2 exists must change the entry where it stands; if it were erased and
  // appended, the first key would be b2.
  text = writeComposeLast(text, "b1", changed);
  const Json all = Json::parse(text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.begin().key(), "b1");
  EXPECT_EQ(readComposeLast(text, "b1"), changed);
  EXPECT_EQ(readComposeLast(text, "b2"), ComposeLast{});
}

TEST(ComposeLastTest, MalformedMemoryReadsAsNoneAndIsReplaced) {
  // The type decides first: an entry without one, or with an unknown one, reads as none. A doc,
  // accountId or memberId of the wrong JSON type also rejects the whole entry, while leaving them
  // out does not, as the last row shows.
  const struct {
    const char* stored;
    bool readable;
  } cases[] = {
      {"", false},
      {"[1,2]", false},
      {"not json", false},
      {R"({"b":[]})", false},
      {R"({"b":{}})", false},
      {R"({"b":{"type":null}})", false},
      {R"({"b":{"type":"refund"}})", false},
      {R"({"b":{"type":5}})", false},
      {R"({"b":{"type":"expense","accountId":5}})", false},
      {R"({"b":{"type":"expense","doc":7}})", false},
      {R"({"b":{"type":"expense","memberId":true}})", false},
      {R"({"b":{"type":"expense"}})", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readComposeLast(c.stored, "b").has_value(), c.readable) << c.stored;
  }
  // An array cannot hold entries by book, so nothing of it is carried over and the result has just
  // the new one.
  const std::string replaced = writeComposeLast("[1,2]", "b", sample());
  EXPECT_EQ(Json::parse(replaced).size(), 1u);
  EXPECT_EQ(readComposeLast(replaced, "b"), sample());
}

TEST(ComposeLastTest, LenientFieldsReadAsTheirDefaults) {
  // Here the entry survives its odd values: a shortcut or corp that is not a boolean counts as
  // false, and a doc that is a string but not a remembered kind counts as none. Compare the number
  // 7 as doc above, which rejects the entry.
  const auto last = readComposeLast(
      R"({"b":{"shortcut":"yes","type":"transfer","doc":"expense","corp":1,"accountId":null}})", "b");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->type, TxType::transfer);
  EXPECT_EQ(last->doc, std::nullopt);
  EXPECT_FALSE(last->shortcut);
  EXPECT_FALSE(last->corp);
  EXPECT_EQ(last->accountId, std::nullopt);

  const auto reimburse = readComposeLast(R"({"b":{"type":"expense","doc":"reimburse","corp":true}})", "b");
  ASSERT_TRUE(reimburse);
  EXPECT_EQ(reimburse->doc, BookDocKind::reimburse);
}

}  // namespace
}  // namespace voma
