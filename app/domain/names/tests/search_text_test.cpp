#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/names/search_text.h"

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
      // A match lies inside one form, never across the end of one and the start of the next.
      {"ab 张三", "三ab", false},
      {"ab 张三", "张三ab", false},
      {"ab 张三", "zhangsanab", false},
      {"ab 张三", "sanab", false},
      {"ab 张三", "ab张三", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesSearch(c.text, c.query), c.matches) << c.text << " / " << c.query;
  }
}

TEST(SearchText, FormsKeepOtherCharacters) {
  const SearchForms& forms = searchFormsOf("Pay 张三 ¥30");
  EXPECT_EQ(forms.pinyin, "pay zhangsan ¥30");
  EXPECT_EQ(forms.initials, "pay zs ¥30");
  EXPECT_EQ(forms.lowerWithoutBlanks, "pay张三¥30");
}

TEST(SearchText, QueryWithByteOutsideUtf8MatchesNothing) {
  EXPECT_FALSE(matchesNormalisedSearch("ab 张三", "\xFF"));
  EXPECT_FALSE(matchesNormalisedSearch("ab\xFF", "\xFF"));  // the text's broken byte reads as U+FFFD
  EXPECT_TRUE(matchesSearch("ab\xFF", "\xFF"));
}

TEST(SearchText, ManyTextsInAnyOrderKeepTheirOwnForms) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back("账单 " + std::to_string(i) + (i % 2 == 0 ? " 张三" : " Bob"));
  const SearchForms& first = searchFormsOf(texts[0]);
  for (int pass = 0; pass < 3; ++pass) {
    // Forwards, backwards, then every third text, so both the in-order and the looked-up path answer.
    for (int k = 0; k < 3000; ++k) {
      const int i = pass == 0 ? k : pass == 1 ? 2999 - k : (k * 3) % 3000;
      const std::string& text = texts[static_cast<std::size_t>(i)];
      ASSERT_EQ(matchesSearch(text, "zs"), i % 2 == 0) << text;
      ASSERT_EQ(matchesSearch(text, "单" + std::to_string(i) + "b"), i % 2 == 1) << text;
      ASSERT_TRUE(matchesSearch(text, std::to_string(i))) << text;
    }
  }
  EXPECT_EQ(first.lower, "账单 0 张三");  // still valid after the cache grew
}

TEST(SearchText, LedgerLinesNeedEveryWordInOneLine) {
  EXPECT_TRUE(matchesLedgerLines({"Coffee with Bob"}, "coffee  bob"));
  EXPECT_FALSE(matchesLedgerLines({"Coffee", "Bob"}, "coffee bob"));
  EXPECT_TRUE(matchesLedgerLines({"Coffee", "Bob"}, "BOB"));
  EXPECT_TRUE(matchesLedgerLines({}, " \t "));
  EXPECT_FALSE(matchesLedgerLines({}, "x"));
}

}  // namespace
}  // namespace voma
