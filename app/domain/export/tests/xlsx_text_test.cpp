/*
 * Pins the text rules of the workbook writer with tables of input and expected output: XML
 * escaping, sheet names, column letters and decimals, plus the checks that decide whether a text
 * counts as a date or a number. Text that breaks a rule is repaired or shortened, while a cell
 * kind that does not match gives nullopt.
 */
#include "domain/export/xlsx_text.h"

#include <gtest/gtest.h>

#include "domain/export/xlsx_cell_kinds.h"

namespace voma {
namespace {

TEST(XlsxText, EscapeKeepsXmlValid) {
  // Characters XML cannot hold are dropped, but broken UTF-8 becomes U+FFFD: one for a whole
  // encoded surrogate, one per byte for a sequence cut short. The apostrophe stays as it is.
  const struct {
    std::string in;
    std::string out;
  } rows[] = {
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"},
      {std::string("x\0y", 3) + "\f\x01z", "xyz"},  // NUL, form feed and other controls go
      {"tab\there\nline\rret", "tab\there\nline\rret"},
      {"\xEF\xBF\xBE\xEF\xBF\xBFok", "ok"},                    // U+FFFE, U+FFFF
      {"lone \xED\xA0\x80 half", "lone \xEF\xBF\xBD half"},  // an encoded surrogate
      {"cut \xE4\xBD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},         // a sequence cut short
      {"数据 😀", "数据 😀"},
  };
  for (const auto& row : rows) EXPECT_EQ(xlsxEscape(row.in), row.out) << row.in;
}

TEST(XlsxText, CellTextKeepsLiteralEscapeForms) {
  // Spreadsheet programs decode _xHHHH_ as a character, so the first underscore is itself written
  // as _x005F_. Forms without exactly four hex digits, such as _x00zz_ and _x1_, are not decoded
  // and stay untouched.
  EXPECT_EQ(xlsxCellText("_x0041_"), "_x005F_x0041_");
  EXPECT_EQ(xlsxCellText("a_x00zz_ b_x1_"), "a_x00zz_ b_x1_");
  EXPECT_EQ(xlsxCellText("<_x000D_>"), "&lt;_x005F_x000D_&gt;");
}

TEST(XlsxText, SheetNames) {
  // Forbidden characters become spaces, then the ends are trimmed, then the name is cut to 31
  // UTF-16 units. "///" is empty after trimming and falls back to its index plus one: Sheet3 for
  // index 2.
  const struct {
    std::string name;
    int index;
    std::string out;
  } rows[] = {
      {"a[b]", 0, "a b"},
      {"///", 2, "Sheet3"},
      {"", 0, "Sheet1"},
      {"  Expense  ", 0, "Expense"},
      {"x:y*z?w\\v", 0, "x y z w v"},
      {std::string(40, 'n'), 0, std::string(31, 'n')},
      {"   " + std::string(35, 'k'), 0, std::string(31, 'k')},  // cut after trimming
      // 30 units then a pair: the pair would be split at 31, so it is left out whole.
      {std::string(30, 'a') + "😀b", 0, std::string(30, 'a')},
      {std::string(29, 'a') + "😀b", 0, std::string(29, 'a') + "😀"},
      {"bad \xED\xB0\x80", 0, "bad \xEF\xBF\xBD"},
  };
  for (const auto& row : rows) EXPECT_EQ(xlsxSheetName(row.name, row.index), row.out) << row.name;
}

TEST(XlsxText, ColumnLetters) {
  // There is no zero digit: 26 one-letter and 676 two-letter names make 702, so index 702 is the
  // first with three letters.
  const std::pair<int, std::string> rows[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [index, letters] : rows) EXPECT_EQ(xlsxColumn(index), letters) << index;
}

TEST(XlsxText, DecimalsEndInPointZeroWhenWhole) {
  const std::pair<double, std::string> rows[] = {{12, "12.0"}, {22.5, "22.5"}, {78, "78.0"}, {0.1, "0.1"},
                                                 {393.75, "393.75"}};
  for (const auto& [value, text] : rows) EXPECT_EQ(xlsxDecimal(value), text) << value;
}

TEST(XlsxCellKinds, DatesRollOverAndOnlyOneFormCounts) {
  // The serial is the number of days since 1899-12-30. Month 13 of 2024 rolls over to 2025-01-01,
  // 366 days after 45292. The digits must be ASCII and the form exactly yyyy-mm-dd.
  const std::pair<std::string, std::optional<long>> rows[] = {
      {"2024-01-01", 45292}, {"1899-12-30", 0},         {"2024-02-30", 45352},  // = 2024-03-01
      {"2024-03-01", 45352}, {"2024-13-01", 45658},     {"2024-1-1", std::nullopt},
      {"01.01.2024", std::nullopt}, {"2024-01-01 ", std::nullopt}, {"２０２４-01-01", std::nullopt},
  };
  for (const auto& [text, serial] : rows) EXPECT_EQ(xlsxDateSerial(text), serial) << text;
}

TEST(XlsxCellKinds, OnlyPlainDecimalsAreNumbers) {
  // The result is the number of digits after the point, which later picks the number format;
  // nullopt means the text is not a number.
  const std::pair<std::string, std::optional<int>> rows[] = {
      {"0.10", 2}, {"7", 0}, {"-1234.56", 2}, {"0.00000005", 8}, {"1,234.50", std::nullopt},
      {"+5", std::nullopt}, {"5.", std::nullopt}, {".5", std::nullopt}, {"1e3", std::nullopt},
      {" 5", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& [text, places] : rows) EXPECT_EQ(xlsxNumberPlaces(text), places) << text;
}

}  // namespace
}  // namespace voma
