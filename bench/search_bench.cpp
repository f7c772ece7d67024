// Times the search over 50,000 mixed Chinese and Latin notes, one pass per
// keystroke of a query, the way a list is filtered while the user types: with the
// forms a list prepared once in its own order (SearchList), and with the forms
// looked up by text. The notes come in the order they were first seen and
// shuffled. Every keystroke is timed several times and reported by its median and
// worst run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <functional>

#include "domain/names/search_list.h"
#include "domain/names/search_text.h"

namespace {

constexpr std::size_t kNotes = 50'000;
constexpr int kRuns = 15;
constexpr double kTargetMillis = 5.0;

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

using Pass = std::function<std::size_t(const std::string& query)>;

Pass byText(const std::vector<std::string>& notes) {
  return [&notes](const std::string& query) {
    std::size_t hits = 0;
    const std::string prepared = voma::normaliseSearchQuery(query);
    for (const std::string& note : notes) hits += voma::matchesNormalisedSearch(note, prepared) ? 1 : 0;
    return hits;
  };
}

Pass byList(const voma::SearchList& list) {
  return [&list](const std::string& query) { return list.filter(query).size(); };
}

double passMillis(const Pass& pass, const std::string& query, std::size_t& hits) {
  const auto start = std::chrono::steady_clock::now();
  hits = pass(query);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Types the query one key at a time; returns the worst median of its keystrokes.
double typeQuery(const Pass& pass, const std::string& query) {
  std::printf("query typed one key at a time: %s\n", query.c_str());
  double worstMedian = 0;
  for (std::size_t length = 1; length <= query.size(); ++length) {
    // One keystroke is one whole character: skip the cuts inside a UTF-8 sequence.
    if (length < query.size() && (static_cast<unsigned char>(query[length]) & 0xC0) == 0x80) continue;
    const std::string typed = query.substr(0, length);
    std::vector<double> runs;
    std::size_t hits = 0;
    for (int run = 0; run < kRuns; ++run) runs.push_back(passMillis(pass, typed, hits));
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    worstMedian = std::max(worstMedian, median);
    std::printf("  %-12s median %6.2f ms  worst %6.2f ms  %zu hits\n", typed.c_str(), median, runs.back(), hits);
  }
  return worstMedian;
}

double typeAll(const Pass& pass) {
  double worst = 0;
  for (const std::string query : {"zhangsan", "zs", "coffee", "咖啡"}) worst = std::max(worst, typeQuery(pass, query));
  return worst;
}

}  // namespace

int main() {
  const std::vector<std::string> notes = makeNotes(kNotes);
  // The same notes in an order unlike the one they were first seen in (a list
  // sorted another way).
  std::vector<std::string> shuffled = notes;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::printf("%zu notes\n", notes.size());

  auto start = std::chrono::steady_clock::now();
  const voma::SearchList list(notes);
  const voma::SearchList shuffledList(shuffled);
  std::printf("preparing both lists: %.2f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  std::printf("prepared by the list, in its order: ");
  const double listInOrder = typeAll(byList(list));
  std::printf("prepared by the list, shuffled: ");
  const double listShuffled = typeAll(byList(shuffledList));

  std::size_t hits = 0;
  std::printf("looked up by text, first keystroke preparing every note: %.2f ms\n", passMillis(byText(notes), "z", hits));
  const double textInOrder = typeQuery(byText(notes), "zhangsan");
  std::printf("looked up by text, shuffled: ");
  const double textShuffled = typeQuery(byText(shuffled), "zhangsan");

  std::printf("slowest keystroke (median), looked up by text: %.2f ms in order, %.2f ms shuffled\n", textInOrder,
              textShuffled);
  const double worst = std::max(listInOrder, listShuffled);
  std::printf("slowest keystroke (median), prepared by the list: %.2f ms in order, %.2f ms shuffled; "
              "target %.0f ms: %s\n",
              listInOrder, listShuffled, kTargetMillis, worst < kTargetMillis ? "met" : "MISSED");
  return 0;
}
