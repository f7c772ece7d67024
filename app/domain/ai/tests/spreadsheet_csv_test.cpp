#include "domain/ai/spreadsheet_csv.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "domain/ai/ai_files.h"
#include "domain/ai/tests/xlsx_fixture.h"

namespace voma {
namespace {

const char* kShared =
    R"(<sst><si><t>Date</t></si><si><t>Item</t></si><si><t xml:space="preserve">Amount</t></si>)"
    R"(<si><r><t>Rich </t></r><r><rPr/><t>text</t></r></si><si><t>a &amp;lt; b</t></si></sst>)";

std::string sheet(const std::string& cells) { return "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"; }

TEST(SpreadsheetCsv, ReadsTheFirstWorksheetWithSharedStrings) {
  const std::string book = test::zipOf({
      {"xl/sharedStrings.xml", kShared},
      {"xl/worksheets/sheet1.xml",
       sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
             R"(<row r="2"><c r="A2"><v>45000</v></c><c r="B2" t="inlineStr"><is><t>Lunch, big</t></is></c>)"
             R"(<c r="C2" s="1"><f>SUM(1)</f><v>35.5</v></c></row>)")},
  });
  EXPECT_EQ(spreadsheetCsv(book, "Costs.XLSX"), "Date,Item,Amount\n45000,\"Lunch, big\",35.5");
}

TEST(SpreadsheetCsv, PlacesCellsByTheirReference) {
  const struct {
    const char* cells;
    std::optional<std::string> csv;
  } rows[] = {
      {R"(<c r="A1"><v>x</v></c><c r="C3"><v>y</v></c>)", "x,,\n,,y"},
      {R"(<c r="A1" t="s"><v>99</v></c><c r="B1" t="s"><v>x</v></c><c r="C1" t="s"><v>3</v></c>)", ",,Rich text"},
      {R"(<c r="A1" t="s"><v>4</v></c><c r="B1"><v>say "hi"&#10;</v></c>)", "a &lt; b,\"say \"\"hi\"\"&#10;\""},
      {R"(<c r="A1"><v>1</v></c><c r="A1"><v>2</v></c><c r="B1"/><c><v>7</v></c>)", "2"},
      // Past column XFD or row 1,048,576 a cell is out of the sheet, however long its reference.
      {R"(<c r="ZZZZZZZ1"><v>far</v></c><c r="XFE1"><v>far</v></c><c r="A1048577"><v>far</v></c>)"
       R"(<c r="A99999999999999999999"><v>far</v></c><c r="B2"><v>near</v></c>)",
       ",near"},
      {R"(<c r="XFD1048576"><v>corner</v></c>)", std::string(16383, ',') + "corner"},
      {R"(<c r="A1"/><c r="B2"><f>x</f></c>)", std::nullopt},
  };
  for (const auto& row : rows) {
    const std::string book = test::zipOf({{"xl/sharedStrings.xml", kShared}, {"xl/worksheets/sheet1.xml", sheet(row.cells)}});
    EXPECT_EQ(spreadsheetCsv(book, "t.xlsx"), row.csv) << row.cells;
  }
}

TEST(SpreadsheetCsv, FindsTheWorksheetPartAsStored) {
  const std::string cell = sheet(R"(<c r="A1"><v>1</v></c>)");
  EXPECT_EQ(spreadsheetCsv(test::zipOf({{"xl\\worksheets\\sheet1.xml", cell}}), "b.xlsx"), "1");
  EXPECT_EQ(spreadsheetCsv(test::zipOf({{"xl/worksheets/sheet2.xml", cell}}), "b.xlsx"), "1");
  EXPECT_EQ(spreadsheetCsv(test::zipOf({{"xl/worksheets/sheet2.xml", cell},
                                        {"xl/worksheets/sheet1.xml", sheet(R"(<c r="A1"><v>2</v></c>)")}}),
                           "b.xlsx"),
            "1");
  EXPECT_EQ(spreadsheetCsv(test::zipOf({{"xl/workbook.xml", cell}}), "b.xlsx"), std::nullopt);
  EXPECT_EQ(spreadsheetCsv("not a zip", "b.xlsx"), std::nullopt);
}

TEST(SpreadsheetCsv, APartPastTheLimitIsRefused) {
  // Deflated, 65 MiB of blanks is a few dozen KiB: a small file that would fill the memory.
  std::string huge = sheet(R"(<c r="A1"><v>1</v></c>)");
  huge.append(kXlsxPartLimit + 1, ' ');
  const std::string bomb = test::zipOf({{"xl/worksheets/sheet1.xml", huge}});
  EXPECT_LT(bomb.size(), 1u << 20);
  EXPECT_EQ(spreadsheetCsv(bomb, "b.xlsx"), std::nullopt);
  // One row per line with a cell at XFD would make gigabytes of commas.
  std::string wide;
  for (int row = 1; row <= 2000; ++row) wide += "<c r=\"XFD" + std::to_string(row) + "\"><v>1</v></c>";
  EXPECT_EQ(spreadsheetCsv(test::zipOf({{"xl/worksheets/sheet1.xml", sheet(wide)}}), "b.xlsx"), std::nullopt);
}

TEST(SpreadsheetCsv, TextFilesPassAsUtf8) {
  EXPECT_EQ(spreadsheetCsv("a\tb\n1\t2", "x.TSV"), "a\tb\n1\t2");
  EXPECT_EQ(spreadsheetCsv("caf\xC3\xA9 \xFF", "x.csv"), "caf\xC3\xA9 \xEF\xBF\xBD");
  EXPECT_EQ(spreadsheetCsv("abc", "x.txt"), "abc");
  EXPECT_EQ(spreadsheetCsv("abc", "x.xls"), std::nullopt);
  EXPECT_EQ(spreadsheetCsv("abc", "x.docx"), std::nullopt);
}

TEST(AiFiles, TellsTheKindByTheEnding) {
  EXPECT_TRUE(aiImageFile("SCAN.HEIF"));
  EXPECT_FALSE(aiImageFile("scan.pdf"));
  EXPECT_TRUE(aiPdfFile("a.PDF"));
  const struct {
    const char* name;
    const char* mime;
  } rows[] = {{"SCAN.HEIF", "image/heic"}, {"a.jpeg", "image/jpeg"}, {"b.XLSX",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}, {"c.tsv", "text/tab-separated-values"},
      {"d.xls", "text/plain"}, {"e.doc", "text/plain"}, {"f.pdf", "application/pdf"}};
  for (const auto& row : rows) EXPECT_EQ(aiMime(row.name), row.mime) << row.name;
}

}  // namespace
}  // namespace voma
