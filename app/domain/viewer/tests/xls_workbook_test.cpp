/*
 * Builds Excel workbook streams record by record and checks the sheets, rows and cell texts read
 * back from them. Cells are compared as display text, so number formatting and string decoding are
 * covered along with placement. The tests draw three lines: a file that is no readable workbook
 * gives no value, damaged records cost only their own cells, and cells beyond the limits are
 * dropped with the sheet marked as truncated. Offsets in hand-built streams must match the exact
 * record sizes, or the sheets will not be found.
 */
#include "domain/viewer/xls_workbook.h"

#include <gtest/gtest.h>

#include "domain/viewer/tests/xls_samples.h"

namespace voma {
namespace {

using namespace tests::xls;
using Rows = std::vector<std::vector<std::string>>;

TEST(XlsWorkbookTest, CellsOfEveryKindInTheirPlaces) {
  // Each string is a character count, an option byte and the characters. Option 0x0C announces
  // formatting runs and an extension, so a run count (1) and an extension size (3) come before
  // "Cake", and 4 bytes of run data and "ext" after it. Skipping the wrong amount would misplace
  // whatever string came next.
  const std::string sst = record(0x00FC, u32(3) + u32(3) + u16(3) + compressed("Tea") + u16(2) + wide(u"\u65e9\u9910") +
                                             // a rich string with one run and an extension block, both skipped
                                             u16(4) + std::string(1, '\x0C') + u16(1) + u32(3) + "Cake" + u32(0) + "ext");
  // In the packed numbers the value sits above two flag bits: 2 marks an integer and 1 a division
  // by 100, so 1234 << 2 | 3 reads as 12.34. A formula result ending in FF FF with a zero first
  // byte means that the text follows in the next 0x0207 record, here "Total". Shared string 99
  // does not exist, so its cell is left out.
  std::string cells = record(0x00FD, cell(0, 0) + u32(0)) + record(0x00FD, cell(0, 1) + u32(1)) +
                      record(0x0203, cell(1, 0) + f64(42.5)) + record(0x027E, cell(1, 1) + u32(7u << 2 | 2)) +
                      record(0x027E, cell(1, 2) + u32(1234u << 2 | 3)) +
                      record(0x00BD, u16(2) + u16(0) + u16(15) + u32(1u << 2 | 2) + u16(15) + u32(2u << 2 | 2) + u16(1)) +
                      record(0x0205, cell(3, 0) + std::string("\x01\x00", 2)) + record(0x0205, cell(3, 1) + std::string("\x07\x01", 2)) +
                      record(0x0006, cell(4, 0) + f64(0.1 + 0.2) + u16(0) + u32(0)) +
                      record(0x0006, cell(4, 1) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + u16(0) + u32(0)) +
                      record(0x0207, u16(5) + compressed("Total")) + record(0x0204, cell(4, 3) + u16(4) + compressed("Note")) +
                      record(0x00FD, cell(5, 1) + u32(2)) + record(0x00FD, cell(5, 2) + u32(99));
  const auto sheets = readXlsWorkbook(workbookFile(workbookStream(sst, {{"March", cells}, {"Chart", "", 2}, {"Empty", ""}})));
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 2u);  // the chart holds no cells
  EXPECT_EQ((*sheets)[0].name, "March");
  // Rows reach only as far as their last cell, with empty strings filling gaps such as column 2 of
  // the fifth row. The sum 0.1 + 0.2 must appear as 0.3, without the binary rounding error.
  EXPECT_EQ((*sheets)[0].rows, (Rows{{"Tea", "\xe6\x97\xa9\xe9\xa4\x90"},
                                     {"42.5", "7", "12.34"},
                                     {"1", "2"},
                                     {"TRUE", "#DIV/0!"},
                                     {"0.3", "Total", "", "Note"},
                                     {"", "Cake"}}));
  EXPECT_FALSE((*sheets)[0].truncated);
  EXPECT_EQ((*sheets)[1].name, "Empty");
  EXPECT_TRUE((*sheets)[1].rows.empty());
}

// Strings of the shared table may run on into CONTINUE records; the characters
// that do start there with an option byte of their own.
TEST(XlsWorkbookTest, SharedStringsRunOnIntoContinueRecords) {
  // The first string has 5 characters: "ab" as 8-bit, then three in UTF-16 after the new option
  // byte. The second CONTINUE starts between strings, so it opens with the next string's length
  // and not with an option byte.
  const std::string sst = record(0x00FC, u32(2) + u32(2) + u16(5) + std::string(1, '\0') + "ab") +
                          record(0x003C, std::string(1, '\1') + tests::utf16Bytes(u"\u00e9\u4e2d\u6587")) +
                          record(0x003C, u16(3) + compressed("end"));
  const std::string cells = record(0x00FD, cell(0, 0) + u32(0)) + record(0x00FD, cell(0, 1) + u32(1));
  const auto sheets = readXlsWorkbook(workbookFile(workbookStream(sst, {{"S", cells}})));
  ASSERT_TRUE(sheets);
  EXPECT_EQ((*sheets)[0].rows, (Rows{{"ab\xc3\xa9\xe4\xb8\xad\xe6\x96\x87", "end"}}));
}

TEST(XlsWorkbookTest, CellsPastTheLimitsAreLeftOutAndMarked) {
  // Only the first cell is within the limits: row 65535 and column 250 are both too far out.
  // Neither may leave empty rows behind, so the sheet still has a single row.
  const std::string cells = record(0x0203, cell(0, 0) + f64(1)) + record(0x0203, cell(65535, 0) + f64(2)) +
                            record(0x0203, cell(1, 250) + f64(3));
  const auto sheets = readXlsWorkbook(workbookFile(workbookStream("", {{"S", cells}})));
  ASSERT_TRUE(sheets);
  EXPECT_EQ((*sheets)[0].rows, (Rows{{"1"}}));
  EXPECT_TRUE((*sheets)[0].truncated);
}

TEST(XlsWorkbookTest, WhatIsNoReadableWorkbook) {
  const std::string good = workbookStream("", {{"S", record(0x0203, cell(0, 0) + f64(1))}});
  struct Row {
    const char* what;
    std::string bytes;
  };
  // The same good stream is used bare, under another stream name and under the older name "Book",
  // so only the wrapping can be the cause of refusal. The last row announces a 16-byte body and
  // supplies 2.
  const Row rows[] = {
      {"not a compound file", good},
      {"no workbook stream", tests::buildCompoundFile({{u"WordDocument", good}})},
      {"an older format's stream", tests::buildCompoundFile({{u"Book", good}})},
      {"an older format's version", workbookFile(bof(0x0500) + eof())},
      {"protected by a password", workbookFile(bof() + record(0x002F, std::string(54, '\1')) + eof())},
      {"a first record cut short", workbookFile(std::string("\x09\x08\x10\x00\x00\x06", 6))},
  };
  for (const Row& row : rows) EXPECT_FALSE(readXlsWorkbook(row.bytes)) << row.what;
}

// Hostile counts and offsets give fewer cells, never a read past the bytes.
TEST(XlsWorkbookTest, DamageGivesFewerCells) {
  // The table claims over four billion strings but holds one whole one; the second promises 9000
  // characters and has 3. It is not kept in part, so the cell naming index 1 vanishes.
  const std::string sst = record(0x00FC, u32(1) + u32(0xFFFFFFFF) + u16(2) + compressed("ok") + u16(9000) + compressed("cut"));
  // The 0x00BD record ends after its row number and gives no cell. The label claims 60000
  // characters and keeps the 5 it has. The formula promises a text record that never comes, so row
  // 2 is not created.
  const std::string cells = record(0x00FD, cell(0, 0) + u32(0)) + record(0x00FD, cell(0, 1) + u32(1)) +
                            record(0x00BD, u16(1)) + record(0x0204, cell(1, 0) + u16(60000) + compressed("short")) +
                            record(0x0006, cell(2, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + u16(0) + u32(0));
  const auto sheets = readXlsWorkbook(workbookFile(workbookStream(sst, {{"S", cells}})));
  ASSERT_TRUE(sheets);
  ASSERT_FALSE((*sheets)[0].rows.empty());
  EXPECT_EQ((*sheets)[0].rows[0], (std::vector<std::string>{"ok"}));
  ASSERT_EQ((*sheets)[0].rows.size(), 2u);
  EXPECT_EQ((*sheets)[0].rows[1][0], "short");

  // A sheet whose place lies past the stream keeps its name and no cells.
  const std::string astray = bof() + record(0x0085, u32(0x7FFFFFFF) + std::string("\0\0\1\0S", 5)) + eof();
  // The workbook itself still reads; only the sheet whose offset cannot be followed is empty.
  const auto lost = readXlsWorkbook(workbookFile(astray));
  ASSERT_TRUE(lost);
  ASSERT_EQ(lost->size(), 1u);
  EXPECT_TRUE((*lost)[0].rows.empty());
}

// Sheet records are short and may all name the same sheet: it is read once.
TEST(XlsWorkbookTest, SheetRecordsNamingOneSheetReadItOnce) {
  constexpr int kRecords = 5;
  // A sheet record here takes 13 bytes: 4 of header, 4 of offset and 5 for state, kind, name
  // length, option byte and a one-letter name. With a 20-byte BOF and a 4-byte EOF the sheet
  // starts at 20 + 65 + 4 = 89.
  const std::uint32_t sheetAt = static_cast<std::uint32_t>(bof().size() + kRecords * 13 + eof().size());
  std::string stream = bof();
  for (int i = 0; i < kRecords; ++i) {
    stream += record(0x0085, u32(sheetAt) + std::string("\0\0\1\0", 4) + static_cast<char>('A' + i));
  }
  stream += eof() + bof() + record(0x0203, cell(0, 0) + f64(1)) + eof();
  const auto sheets = readXlsWorkbook(workbookFile(stream));
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 1u);
  // The records differ only in name, A to E, so this shows that the first one wins.
  EXPECT_EQ((*sheets)[0].name, "A");
  EXPECT_EQ((*sheets)[0].rows, (Rows{{"1"}}));
}

// One short record names a whole shared string, and one far cell makes a whole
// grid: the workbook's text and cells are bounded together, not per record.
TEST(XlsWorkbookTest, TextAndCellsStopAtTheWorkbooksBudget) {
  const std::string text(1000, 'x');
  const std::string sst = record(0x00FC, u32(1) + u32(1) + u16(1000) + compressed(text));
  // 100 by 100 cells all name the same 1000-character string, asking for 10,000,000 bytes of text
  // from 14-byte... records.
  std::string namedCells;
  for (std::uint16_t row = 0; row < 100; ++row) {
    for (std::uint16_t column = 0; column < 100; ++column) namedCells += record(0x00FD, cell(row, column) + u32(0));
  }
  const auto named = readXlsWorkbook(workbookFile(workbookStream(sst, {{"Named", namedCells}})));
  ASSERT_TRUE(named);
  std::size_t textBytes = 0;
  for (const auto& row : (*named)[0].rows) {
    for (const std::string& value : row) textBytes += value.size();
  }
  EXPECT_TRUE((*named)[0].truncated);
  // Dividing and multiplying rounds the budget down to whole strings: a cell's text is kept in
  // full or left out, not cut to fill the remainder.
  EXPECT_EQ(textBytes, kXlsCellTextBudget / text.size() * text.size());

  // The last cell still inside the limits, so position alone does not cause truncation. The first
  // sheet's grid fits the workbook's shared cell budget; the second finds too little left and ends
  // up with no rows.
  const std::string far = record(0x0203, cell(kXlsMaxRows - 1, kXlsMaxColumns - 1) + f64(1));
  const auto grids = readXlsWorkbook(workbookFile(workbookStream("", {{"Far", far}, {"Far too", far}})));
  ASSERT_TRUE(grids);
  ASSERT_EQ(grids->size(), 2u);
  EXPECT_FALSE((*grids)[0].truncated);
  EXPECT_EQ((*grids)[0].rows.size(), kXlsMaxRows);
  EXPECT_TRUE((*grids)[1].truncated);
  EXPECT_TRUE((*grids)[1].rows.empty());
}

}  // namespace
}  // namespace voma
