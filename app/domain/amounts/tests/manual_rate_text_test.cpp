// Hand-typed exchange rates: which comma is a decimal mark and which groups thousands.
#include <gtest/gtest.h>

#include <optional>

#include "domain/amounts/manual_rate_text.h"

namespace voma {
namespace {

TEST(ManualRateTextTest, ReadsTheRateTheUserMeant) {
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
  };
  for (const auto& c : cases) EXPECT_EQ(parseManualRate(c.text), c.rate) << '"' << c.text << '"';
}

}  // namespace
}  // namespace voma
