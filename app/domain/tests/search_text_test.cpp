/*
 * Checks how a typed query is matched against text that mixes Chinese, Latin and Cyrillic. One
 * test runs text and query pairs through matchesSearch, another looks at the derived forms that
 * searchFormsOf returns, and the last covers matching over several ledger lines.
 */
#include <gtest/gtest.h>

#include "domain/search_text.h"

namespace voma {
namespace {

TEST(SearchText, MatchesTextBlanklessTextAndPinyin) {
  const struct {
    const char* text;
    const char* query;
    bool matches;
  } cases[] = {
      {"anything", "   ", true},
      {"NewYork", "new york", true},
      {"New York", "NEWYORK", true},
      {"张三", "zhangsan", true},
      {"张三", "zs", true},
      {"张三", "ZhangSan", true},
      {"张三", "zhang san", true},
      {"张三", "三", true},
      {"张三", "lisi", false},
      {"午餐 with 李四", "wucan", true},
      {"午餐 with 李四", "ls", true},
      {"绿茶", "lvcha", true},    // ü written as v
      {"绿茶", "lc", true},
      {"Кофе", "КОФЕ", true},
      {"Кофе", "чай", false},
      {"Coffee", "cf", false},     // initials apply to Chinese characters only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesSearch(c.text, c.query), c.matches) << c.text << " / " << c.query;
  }
}

TEST(SearchText, FormsKeepOtherCharacters) {
  const SearchForms& forms = searchFormsOf("Pay 张三 ¥30");
  // The two characters of 张三 join without a blank in between, while the blanks already in the text
  // stay in both pinyin forms.
  EXPECT_EQ(forms.pinyin, "pay zhangsan ¥30");
  EXPECT_EQ(forms.initials, "pay zs ¥30");
  EXPECT_EQ(forms.lowerWithoutBlanks, "pay张三¥30");
}

TEST(SearchText, LedgerLinesNeedEveryWordInOneLine) {
  EXPECT_TRUE(matchesLedgerLines({"Coffee with Bob"}, "coffee  bob"));
  // Each word occurs somewhere, but no single line holds both.
  EXPECT_FALSE(matchesLedgerLines({"Coffee", "Bob"}, "coffee bob"));
  EXPECT_TRUE(matchesLedgerLines({"Coffee", "Bob"}, "BOB"));
  // A query of blanks asks for no word, so it matches even without lines.
  EXPECT_TRUE(matchesLedgerLines({}, " \t "));
  EXPECT_FALSE(matchesLedgerLines({}, "x"));
}

}  // namespace
}  // namespace voma
