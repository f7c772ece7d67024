// Times a search over 50,000 mixed Chinese and Latin notes, one pass per keystroke
// of a query, the way the ledger search runs while the user types.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "domain/search_text.h"

namespace {

// The fixed seed, together with plain remainders instead of library distributions, gives the same
// notes on every run, so hit counts can be compared between runs. Each note is four words and a
// number from 0 to 999, such as "咖啡 Bob taxi 午餐 417". Adding or reordering a draw changes every
// note after it.
std::vector<std::string> makeNotes(std::size_t count) {
  const std::vector<std::string> chinese{"午餐", "咖啡", "张三", "李四", "超市", "地铁", "房租", "绿茶", "电影",
                                         "水果", "打车", "工资", "红包", "医院", "书店", "网费"};
  const std::vector<std::string> latin{"coffee", "with", "Bob", "taxi", "rent", "lunch", "Amazon", "gift",
                                       "Starbucks", "weekly", "shop", "refund"};
  std::mt19937 random(42);
  std::vector<std::string> notes;
  notes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string note;
    for (int word = 0; word < 4; ++word) {
      const bool useChinese = (random() % 2) == 0;
      const auto& pool = useChinese ? chinese : latin;
      note += pool[random() % pool.size()];
      note += ' ';
    }
    note += std::to_string(random() % 1000);
    notes.push_back(std::move(note));
  }
  return notes;
}

// Preparing the query counts towards the measured time, but is done once for the whole pass rather
// than once per note. The count restarts at zero, so the caller's earlier value does not matter.
double passMillis(const std::vector<std::string>& notes, const std::string& query, std::size_t& hits) {
  const auto start = std::chrono::steady_clock::now();
  hits = 0;
  const std::string prepared = voma::normaliseSearchQuery(query);
  for (const std::string& note : notes) hits += voma::matchesNormalisedSearch(note, prepared) ? 1 : 0;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const std::vector<std::string> notes = makeNotes(50'000);
  const std::string query = "zhangsan";
  std::printf("%zu notes, query typed one key at a time: %s\n", notes.size(), query.c_str());
  // Eight passes run with "z", "zh", "zha" and so on up to the whole query, which is the pinyin of
  // 张三 in the Chinese pool.
  for (std::size_t length = 1; length <= query.size(); ++length) {
    const std::string typed = query.substr(0, length);
    std::size_t hits = 0;
    const double millis = passMillis(notes, typed, hits);
    std::printf("  %-10s %8.2f ms  %zu hits%s\n", typed.c_str(), millis, hits, length == 1 ? "  (first pass fills the cache)" : "");
  }
  return 0;
}
