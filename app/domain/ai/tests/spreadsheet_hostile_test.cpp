// The AI spreadsheet reader on workbooks made to multiply, each read in a child
// with its memory and time bounded, so a regression fails here and not the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "domain/ai/ai_prepared.h"
#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/tests/hostile_workbooks.h"
#include "domain/tests/bounded_child.h"

namespace voma {
namespace {

// Room for the parts at their limit and the reader's own lists, not for a copy of
// a part per cell.
constexpr std::size_t kReaderMemory = std::size_t{384} << 20;
// A hang detector, generous for an unoptimised build under the sanitizers on a
// busy machine: a release build reads each of these well within a second.
constexpr std::chrono::seconds kReaderTime{60};

TEST(SpreadsheetHostile, WorkbooksThatMultiplyAreReadWithinBounds) {
  const struct {
    const char* what;
    std::function<std::string()> workbook;
    std::function<bool(const SheetText&)> fine;
  } rows[] = {
      {"one shared string at the part limit named by ten thousand cells",
       [] { return test::hugeSharedStringWorkbook(10'000); },
       [](const SheetText& s) { return s.cut && s.text == std::string(kAiSheetTextBudget, 'x'); }},
      {"millions of tiny shared strings, the last one named", [] { return test::tinySharedStringsWorkbook(); },
       [](const SheetText& s) { return !s.cut && s.text == "end"; }},
      {"a million rows of tiny cells stored last row first", [] { return test::tinyCellsBackwardsWorkbook(); },
       [](const SheetText& s) { return s.cut && s.text.starts_with("1,2\n1,2\n") && s.text.size() <= kAiSheetTextBudget; }},
      {"one cell of nothing but entities", [] { return test::entityCellWorkbook(); },
       [](const SheetText& s) { return s.cut && s.text == std::string(kAiSheetTextBudget, '<'); }},
      {"millions of cell openings closed by one far self-closing end", [] { return test::openingsWorkbook(); },
       [](const SheetText& s) { return !s.cut && s.text == "1"; }},
  };
  for (const auto& row : rows) {
    const std::string book = row.workbook();
    ASSERT_LE(book.size(), kAiHeldFileLimit) << row.what << ": a file a session holds";
    EXPECT_TRUE(tests::runsWithin(kReaderMemory, kReaderTime, [&] {
      const auto read = spreadsheetCsv(book, "hostile.xlsx");
      return read && row.fine(*read);
    })) << row.what;
  }
}

}  // namespace
}  // namespace voma
