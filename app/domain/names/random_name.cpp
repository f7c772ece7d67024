/*
 * Draws a random given name from one of three fixed tables. The language tag is cut to its first
 * part and lower-cased, that part selects the table, and a uniform index picks the entry. The
 * tables are constants, so the returned spans stay valid for the whole run.
 */
#include "domain/names/random_name.h"

#include <array>
#include <random>

namespace voma {

namespace {

// The size is spelled out, so a table with too few names would still compile, padded with empty
// views that could be drawn as a name.
constexpr std::array<std::string_view, 64> kChinese{
    "小满", "阿宁", "晚风", "青禾", "南风", "木子", "小川", "安然", "星河", "知夏", "清欢", "予安", "白露",
    "小舟", "初阳", "简宁", "听雨", "半夏", "远山", "暖暖", "阿树", "念念", "北岛", "拾光", "清和", "暮色",
    "阿梨", "夏至", "冬青", "微澜", "青石", "晚星", "春生", "月白", "阿棠", "林深", "阿遥", "小山", "秋水",
    "阿迟", "晴川", "阿禾", "晚舟", "南枝", "青柠", "阿夏", "初雪", "溪亭", "阿柚", "清越", "阿岚", "阿乔",
    "暮雨", "山茶", "阿白", "青桐", "阿川", "晚霞", "阿森", "青黛", "阿年", "拾月", "阿凉", "南乔"};

constexpr std::array<std::string_view, 64> kRussian{
    "Аня",   "Миша",  "Лена", "Саша",  "Катя",  "Дима", "Оля",   "Ника", "Маша", "Илья", "Даша",
    "Соня",  "Кира",  "Таня", "Юля",   "Вера",  "Петя", "Вова",  "Гриша", "Коля", "Ваня", "Паша",
    "Женя",  "Света", "Настя", "Лиза", "Алина", "Ксюша", "Рома", "Стас", "Гена", "Толя", "Вика",
    "Надя",  "Люба",  "Зина", "Рита",  "Алла",  "Инна", "Олег",  "Игорь", "Боря", "Слава", "Костя",
    "Вася",  "Федя",  "Сева", "Тима",  "Яна",   "Лида", "Галя",  "Шура", "Люда", "Зоя", "Поля",
    "Ася",   "Варя",  "Нина", "Тома",  "Роза",  "Эля",  "Майя",  "Лева", "Тема"};

constexpr std::array<std::string_view, 64> kEnglish{
    "Alex",  "Sam",   "Jordan", "Riley", "Casey",  "Quinn", "Avery",  "Morgan", "Taylor", "Jamie", "Noah",
    "Eden",  "Sky",   "Robin",  "Charlie", "Drew", "Reese", "Logan",  "Blake",  "Harper", "Rowan", "Ellis",
    "Hayden", "Parker", "Sage", "Remy",  "Jules",  "Nico",  "Milo",   "Owen",   "Leah",   "Nora",  "Iris",
    "Lena",  "Theo",  "Felix",  "Oscar", "Ruby",   "Lucy",  "Anna",   "Emma",   "Liam",   "Eric",  "Nina",
    "Maya",  "Cole",  "Dean",   "Evan",  "Hope",   "Jade",  "Kyle",   "Max",    "Neil",   "Ruth",  "Seth",
    "Troy",  "Vera",  "Will",   "Zara",  "Ada",    "Beau",  "Cora",   "Finn",   "Hugh"};

// "zh-Hans" and "ZH_cn" both give "zh". Without a separator the search returns npos and the whole
// tag is kept; an empty tag stays empty and ends up with the English names.
std::string firstPartLower(std::string_view tag) {
  std::string part(tag.substr(0, tag.find_first_of("_-")));
  for (char& c : part) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return part;
}

}  // namespace

std::span<const std::string_view> givenNamesFor(std::string_view languageTag) {
  const std::string language = firstPartLower(languageTag);
  if (language == "zh") return kChinese;
  if (language == "ru") return kRussian;
  return kEnglish;
}

std::string randomGivenName(std::string_view languageTag) {
  const auto names = givenNamesFor(languageTag);
  // Each thread seeds its own generator on its first call and keeps it, so concurrent calls need
  // no lock.
  static thread_local std::mt19937 generator{std::random_device{}()};
  // Both bounds are inclusive, hence the - 1: 64 names give 0 to 63.
  std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
  return std::string(names[pick(generator)]);
}

}  // namespace voma
