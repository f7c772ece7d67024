// Hand-typed exchange rates: which comma is a decimal mark and which groups thousands.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "domain/amounts/manual_rate_text.h"

namespace voma {
namespace {

TEST(ManualRateTextTest, ReadsTheRateTheUserMeant) {
  // The digits after a lone comma decide its meaning: 1,500 has exactly three and is 1500, while
  // 1,5000 has four and is 1.5. A second comma or a point rules out the decimal reading, so 1,2,3
  // and 1,5.2 are refused.
  const struct {
    const char* text;
    std::optional<double> rate;
  } cases[] = {
      {"7.1", 7.1},         {"1,5", 1.5},           {"1,500", 1500},     {"1,234.5", 1234.5},
      {"0,25", 0.25},       {"12,3456", 12.3456},   {"1,234,567", 1234567}, {" 2,5 ", 2.5},
      {"7.", 7},            {".5", 0.5},            {"1,5000", 1.5},     {"1500", 1500},
      {"1,2,3", std::nullopt}, {"0", std::nullopt}, {".", std::nullopt}, {"", std::nullopt},
      {"0,0", std::nullopt},   {",", std::nullopt}, {"1.2.3", std::nullopt}, {"1,5.2", std::nullopt},
      {"12,34.5", std::nullopt}, {"1,50a", std::nullopt}, {"-1", std::nullopt}, {"1e3", std::nullopt},
      {"   ", std::nullopt},
      // A lead of zero never groups thousands: the comma is the decimal mark.
      {"0,138", 0.138},     {"0,001", 0.001},       {"00,125", 0.125},   {"012,500", 12.5},
      {"1234,567", 1234.567}, {",500", 0.5},        {"0,138.5", std::nullopt}, {"0,125,000", std::nullopt},
  };
  // The comparison is exact, so a parsed rate must be the very double that the literal gives.
  for (const auto& c : cases) EXPECT_EQ(parseManualRate(c.text), c.rate) << '"' << c.text << '"';
}

TEST(ManualRateTextTest, SaysWhyARateIsRefused) {
  // 400 nines are well formed but exceed the range of a double, about 1.8e308. The string must
  // outlive the table, which keeps only a pointer into it.
  const std::string beyondDouble(400, '9');
  // An empty text has no fault although it yields no rate either, so the absence of a fault does
  // not mean there is a rate. 1e999 is refused for its letter and not for its size.
  const struct {
    const char* text;
    std::optional<TypedNumberFault> fault;
  } cases[] = {
      {"", std::nullopt},    {" 0,138 ", std::nullopt}, {"1e999", TypedNumberFault::unreadable},
      {"-1", TypedNumberFault::unreadable}, {"5/0", TypedNumberFault::unreadable},
      {"0", TypedNumberFault::notAboveZero}, {"0,000", TypedNumberFault::notAboveZero},
      {beyondDouble.c_str(), TypedNumberFault::tooLarge},
  };
  for (const auto& c : cases) EXPECT_EQ(manualRateFault(c.text), c.fault) << '"' << c.text << '"';
}

}  // namespace
}  // namespace voma
