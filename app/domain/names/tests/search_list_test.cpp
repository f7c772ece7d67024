// A list's prepared forms find exactly what matchesSearch and matchesLedgerLines
// find, item by item, also after items changed, came or went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/names/search_list.h"
#include "domain/names/search_text.h"

namespace voma {
namespace {

// Mixes Chinese, Latin and Cyrillic with blank, empty and invalid UTF-8 texts, so that each
// prepared form has something to get wrong.
const std::vector<std::string> kTexts = {
    "张三",          "午餐 with 李四", "绿茶 Green Tea", "Кофе с Бобом", "ab 张三",  "NewYork",
    "New York 地铁", "  ",            "",               "ab\xFF",       "ЧАЙ 红包", "Starbucks 咖啡 42",
};

// Covers pinyin, initials, case and blanks, plus queries such as "sanab" that would match just by
// running from the end of one form into the start of another.
const std::vector<std::string> kQueries = {
    "",      "   ",    "zhangsan", "zs",  "ZhangSan", "zhang san", "三",      "wucan", "ls",    "lvcha",
    "lc",    "кофе",   "БОБ",      "чай", "hongbao",  "hb",        "三ab",    "ab张三", "sanab", "newyork",
    "new y", "ditie",  "dt",       "42",  "kf",       "\xFF",      "tea gr",  "x",
};

// The reference answer: asks matchesSearch about one text after another and collects the indices
// in ascending order, which is the order filter has to return.
std::vector<std::size_t> expectedFor(const std::vector<std::string>& texts, const std::string& query) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (matchesSearch(texts[i], query)) found.push_back(i);
  }
  return found;
}

TEST(SearchList, FindsWhatMatchesSearchFinds) {
  std::vector<std::string> texts = kTexts;
  SearchList list(texts);
  // Captures by reference, so the second call sees the edited texts and list. A failed ASSERT
  // leaves the lambda, not the whole test.
  const auto expectSame = [&](const char* when) {
    ASSERT_EQ(list.size(), texts.size()) << when;
    for (const std::string& query : kQueries) {
      EXPECT_EQ(list.filter(query), expectedFor(texts, query)) << when << ": " << query;
      // filter takes the query as typed, whereas matches expects it already normalised.
      const std::string normalised = normaliseSearchQuery(query);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(list.matches(i, normalised), matchesSearch(texts[i], query)) << when << ": " << texts[i] << " / " << query;
      }
    }
  };
  expectSame("built");

  // Each edit is made to the plain vector and repeated on the list at the same index. The replaced
  // text moves from 1 to 2 when the next one goes in at the front.
  texts[1] = "李四 coffee";
  list.set(1, texts[1]);
  texts.insert(texts.begin(), "张三丰");
  list.insert(0, texts.front());
  texts.push_back("地铁 Метро");
  // The vector has already grown, so size() - 1 is 13, which equals the list's size before the
  // call: an insert at the very end.
  list.insert(texts.size() - 1, texts.back());
  // After the insert at the front, index 5 holds the former index 4, "ab 张三".
  texts.erase(texts.begin() + 5);
  list.erase(5);
  expectSame("after one set, two inserts and an erase");
}

TEST(SearchList, LinesFindWhatMatchesLedgerLinesFinds) {
  // The words "coffee" and "bob" appear once in one line and once spread over two, and one item
  // has no lines at all.
  std::vector<std::vector<std::string>> items = {
      {"Coffee with Bob", "Cash"}, {"Coffee", "Bob"}, {}, {"Кофе с БОБОМ"}, {"午餐 Lunch", "李四"}, {"Tab\there"}};
  LedgerLinesList list(items);
  const std::vector<std::string> queries = {"coffee  bob", "BOB",  " \t ", "x",     "кофе бобом",
                                            "午餐 lunch",  "李四", "cash coffee", "tab here", ""};
  const auto expectSame = [&](const char* when) {
    for (const std::string& query : queries) {
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (matchesLedgerLines(items[i], query)) expected.push_back(i);
      }
      EXPECT_EQ(list.filter(query), expected) << when << ": " << query;
    }
  };
  expectSame("built");
  items[2] = {"bob's coffee"};
  list.set(2, items[2]);
  // Erasing the first item moves the one just set from index 2 to 1, so the list must shift its
  // prepared forms too.
  items.erase(items.begin());
  list.erase(0);
  expectSame("after a set and an erase");
}

}  // namespace
}  // namespace voma
