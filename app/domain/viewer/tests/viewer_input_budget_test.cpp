// Inputs whose few bytes each make many, at the largest size the viewer takes
// in, read in a child with its memory and processor time capped: a reader that
// loses its bound fails here rather than taking the machine.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "domain/viewer/document_preflight.h"
#include "domain/viewer/rtf_to_html.h"
#include "domain/tests/bounded_child.h"
#include "domain/viewer/tests/xls_samples.h"
#include "domain/viewer/xls_workbook.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
using namespace tests::xls;

// What a reader may take on top of its input.
constexpr std::size_t kAllowance = 768u << 20;
constexpr auto kProcessorTime = 60s;
// Room for the compound file's own sectors around the workbook stream.
constexpr std::size_t kStreamBytes = kLargestDocumentBytes - (2u << 20);

// As many whole pieces as fit between head and tail within size, made by doubling.
std::string repeatedTo(std::string_view piece, std::size_t size, std::string head = {}, std::string_view tail = {}) {
  const std::size_t count = (size - head.size() - tail.size()) / piece.size();
  std::string run(piece);
  while (run.size() * 2 <= count * piece.size()) run += run;
  run += run.substr(0, count * piece.size() - run.size());
  return head + run + std::string(tail);
}

void expectBounded(const char* what, const std::function<bool()>& read) {
  EXPECT_TRUE(tests::runsWithin(kAllowance, kProcessorTime, read)) << what;
}

TEST(ViewerInputBudgetTest, RtfThatMultipliesStopsAtItsBudget) {
  struct Row {
    const char* what;
    std::function<std::string()> rtf;  // made one at a time: each is the largest input
    std::optional<std::string> html;    // none: too large to show
  };
  const std::size_t limit = kLargestDocumentBytes;
  const Row rows[] = {
      {"a run of tab words", [&] { return repeatedTo("\\tab ", limit, "{\\rtf1 ", "}"); }, std::nullopt},
      {"a long colour table", [&] { return repeatedTo(";", limit, "{\\rtf1{\\colortbl", "}}"); }, std::nullopt},
      {"colour entries with all three parts",
       [&] { return repeatedTo("\\red1\\green2\\blue3;", limit, "{\\rtf1{\\colortbl", "}}"); }, std::nullopt},
      {"plain letters", [&] { return repeatedTo("a", limit, "{\\rtf1 ", "}"); }, std::nullopt},
      {"a skipped destination", [&] { return repeatedTo("\\tab ", limit, "{\\rtf1{\\*\\x ", "}ok}"); }, "<p>ok</p>"},
      {"nested groups", [&] { return repeatedTo("{", limit / 2) + repeatedTo("}", limit / 2); }, ""},
  };
  for (const Row& row : rows) {
    const std::string rtf = row.rtf();
    ASSERT_LE(rtf.size(), limit) << row.what;
    expectBounded(row.what, [&] { return rtfToHtml(rtf) == row.html; });
  }
}

// One 8,000-character shared string, named by the cells of the whole grid.
std::string longSharedString() {
  return record(0x00FC, u32(1) + u32(1) + u16(8000) + compressed(std::string(8000, 's')));
}

// Cells naming it, row by row over the whole grid and again, up to size.
std::string cellsNamingIt(std::size_t size) {
  std::string grid;
  for (std::uint32_t i = 0; i < kXlsMostCells && grid.size() + 14 <= size; ++i) {
    grid += record(0x00FD, cell(static_cast<std::uint16_t>(i / kXlsMaxColumns), static_cast<std::uint16_t>(i % kXlsMaxColumns)) + u32(0));
  }
  return repeatedTo(grid, size);
}

TEST(ViewerInputBudgetTest, LegacyWorkbooksThatMultiplyStopAtTheirBudget) {
  {
    SCOPED_TRACE("shared strings named many times");
    const std::string file =
        tests::buildCompoundFile({{u"Workbook", workbookStream(longSharedString(), {{"S", cellsNamingIt(kStreamBytes)}})}}, 12);
    ASSERT_LE(file.size(), kLargestDocumentBytes);
    expectBounded("shared strings", [&] {
      const auto sheets = readXlsWorkbook(file);
      return sheets && sheets->size() == 1 && (*sheets)[0].truncated;
    });
  }
  {
    SCOPED_TRACE("sheet records naming one sheet");
    const std::string sst = longSharedString();
    const std::size_t records = kStreamBytes / 2 / 13;
    const auto sheetAt = static_cast<std::uint32_t>(bof().size() + sst.size() + records * 13 + eof().size());
    const std::string sheetRecord = record(0x0085, u32(sheetAt) + std::string("\0\0\1\0S", 5));
    std::string stream = bof() + sst;
    stream.reserve(kStreamBytes);
    for (std::size_t i = 0; i < records; ++i) stream += sheetRecord;
    stream += eof() + bof() + cellsNamingIt(kXlsMostCells * 14) + eof();
    const std::string file = tests::buildCompoundFile({{u"Workbook", stream}}, 12);
    ASSERT_LE(file.size(), kLargestDocumentBytes);
    expectBounded("sheet records", [&] {
      const auto sheets = readXlsWorkbook(file);
      return sheets && sheets->size() == 1 && (*sheets)[0].truncated;
    });
  }
}

}  // namespace
}  // namespace voma
