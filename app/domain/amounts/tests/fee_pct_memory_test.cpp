/*
 * Pins the JSON text that keeps an out and an in percentage for each book. As with the last entry,
 * the writer takes the old text and returns the new one, and unreadable text counts as holding
 * nothing.
 */
#include <gtest/gtest.h>

#include <limits>

#include "domain/amounts/fee_pct_memory.h"
#include "domain/common/json.h"

namespace voma {
namespace {

TEST(FeePctMemoryTest, WritesRealsAndKeepsOtherBooks) {
  std::string text = writeFeePctMemory("", "A", 0.5, 0);
  EXPECT_EQ(text, R"({"A":{"out":0.5,"in":0.0}})");
  // Whole numbers must come out as reals, 2 as 2.0, and rewriting A must leave it ahead of B.
  text = writeFeePctMemory(text, "B", 2, 1.25);
  text = writeFeePctMemory(text, "A", 1, 0);
  EXPECT_EQ(text, R"({"A":{"out":1.0,"in":0.0},"B":{"out":2.0,"in":1.25}})");
  EXPECT_EQ(readFeePctMemory(text, "B"), (FeePctMemory{2, 1.25}));
  EXPECT_EQ(readFeePctMemory(text, "C"), std::nullopt);
}

TEST(FeePctMemoryTest, WritesNoValueJsonCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(writeFeePctMemory("", "A", nan, inf), R"({"A":{"out":0.0,"in":0.0}})");
  // Each side is corrected alone: -3 becomes 0.0 while the 1 beside it is kept.
  EXPECT_EQ(writeFeePctMemory("", "A", -3, 1), R"({"A":{"out":0.0,"in":1.0}})");
}

TEST(FeePctMemoryTest, ReadsAnyNumberAndRejectsTheRest) {
  // A missing or non-numeric side reads as 0 as long as the other is usable, so "1" with 3 gives
  // {0, 3}. With no usable side the entry reads as none.
  const struct {
    const char* stored;
    std::optional<FeePctMemory> read;
  } cases[] = {
      {R"({"A":{"out":2,"in":1}})", FeePctMemory{2, 1}},
      {R"({"A":{"out":0.5}})", FeePctMemory{0.5, 0}},
      {R"({"A":{"out":"1","in":-1}})", std::nullopt},
      {R"({"A":{"out":"1","in":3}})", FeePctMemory{0, 3}},
      {R"({"A":{}})", std::nullopt},
      {R"({"A":[0.5]})", std::nullopt},
      {R"([{"A":1}])", std::nullopt},
      {"{broken", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readFeePctMemory(c.stored, "A"), c.read) << c.stored;
  }
  EXPECT_EQ(writeFeePctMemory("{broken", "A", 1, 2), R"({"A":{"out":1.0,"in":2.0}})");
}

}  // namespace
}  // namespace voma
