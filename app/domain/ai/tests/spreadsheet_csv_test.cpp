/*
 * Checks the path from a spreadsheet or text file's bytes to the CSV text given to the AI, which
 * is bounded by a budget. Workbooks are zipped in memory by the fixture, then read through the
 * whole reader. Further tests call the cell and shared string steps directly, with small limits
 * that make their cuts easy to see. The last test covers the file kinds and MIME types told from a
 * name's ending.
 */
#include "domain/ai/spreadsheet_csv.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "domain/ai/ai_files.h"
#include "domain/ai/xlsx_cells.h"
#include "domain/ai/tests/xlsx_fixture.h"

namespace voma {
namespace {

// Cells name these by position from 0. Number 3 is split into two runs that must join to "Rich
// text", and number 4 must be unescaped once only, to "a &lt; b"; a second pass would turn it into
// "a < b".
const char* kShared =
    R"(<sst><si><t>Date</t></si><si><t>Item</t></si><si><t xml:space="preserve">Amount</t></si>)"
    R"(<si><r><t>Rich </t></r><r><rPr/><t>text</t></r></si><si><t>a &amp;lt; b</t></si></sst>)";

std::string sheet(const std::string& cells) { return "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"; }

// The text alone, for sheets well within the budget.
std::optional<std::string> csv(std::string_view bytes, std::string_view name) {
  auto read = spreadsheetCsv(bytes, name);
  // ADD_FAILURE records the failure and goes on; an ASSERT would not compile here, as it returns
  // without a value.
  if (read && read->cut) ADD_FAILURE() << "a small sheet came out cut";
  return read ? std::optional(read->text) : std::nullopt;
}

TEST(SpreadsheetCsv, ReadsTheFirstWorksheetWithSharedStrings) {
  // C2 holds both a formula and its stored result, and only the result 35.5 is written. Its s="1"
  // is a style and must not be taken for the t="s" that marks a shared string. B2 is quoted
  // because of its comma.
  const std::string book = test::zipOf({
      {"xl/sharedStrings.xml", kShared},
      {"xl/worksheets/sheet1.xml",
       sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
             R"(<row r="2"><c r="A2"><v>45000</v></c><c r="B2" t="inlineStr"><is><t>Lunch, big</t></is></c>)"
             R"(<c r="C2" s="1"><f>SUM(1)</f><v>35.5</v></c></row>)")},
  });
  EXPECT_EQ(csv(book, "Costs.XLSX"), "Date,Item,Amount\n45000,\"Lunch, big\",35.5");
}

TEST(SpreadsheetCsv, PlacesCellsByTheirReference) {
  const struct {
    const char* cells;
    // Rows are padded to the widest column, and rows without a value are left out: A1 and C3 give
    // two lines, not three. A shared string number that is out of range or no number gives an
    // empty field. Of two cells at A1 the later wins, a cell without a reference is dropped, and
    // the empty B1 adds no column. A sheet without any value gives no text at all.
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
    EXPECT_EQ(csv(book, "t.xlsx"), row.csv) << row.cells;
  }
}

TEST(SpreadsheetCsv, FindsTheWorksheetPartAsStored) {
  const std::string cell = sheet(R"(<c r="A1"><v>1</v></c>)");
  // Some archives store backslashes in their part names, which must match all the same.
  EXPECT_EQ(csv(test::zipOf({{"xl\\worksheets\\sheet1.xml", cell}}), "b.xlsx"), "1");
  EXPECT_EQ(csv(test::zipOf({{"xl/worksheets/sheet2.xml", cell}}), "b.xlsx"), "1");
  // The part stored first is taken, not the one with the lowest number, so sheet2's "1" is
  // expected.
  EXPECT_EQ(csv(test::zipOf({{"xl/worksheets/sheet2.xml", cell},
                                        {"xl/worksheets/sheet1.xml", sheet(R"(<c r="A1"><v>2</v></c>)")}}),
                           "b.xlsx"),
            "1");
  EXPECT_EQ(csv(test::zipOf({{"xl/workbook.xml", cell}}), "b.xlsx"), std::nullopt);
  EXPECT_EQ(csv("not a zip", "b.xlsx"), std::nullopt);
}

TEST(SpreadsheetCsv, APartPastTheLimitIsRefused) {
  // Deflated, 65 MiB of blanks is a few dozen KiB: a small file that would fill the memory.
  std::string huge = sheet(R"(<c r="A1"><v>1</v></c>)");
  // The blanks follow a complete sheet, so a reader that stopped at the limit would still find the
  // 1. Getting no text shows that the part is refused and not shortened.
  huge.append(kXlsxPartLimit + 1, ' ');
  const std::string bomb = test::zipOf({{"xl/worksheets/sheet1.xml", huge}});
  // Makes sure the packed file is small, so that it is the unpacked size that gets it refused.
  EXPECT_LT(bomb.size(), 1u << 20);
  EXPECT_EQ(csv(bomb, "b.xlsx"), std::nullopt);
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  // The rest after the last line break is a line even when empty. A text ending in a line break
  // thus yields one empty line more, which the budget test below would notice.
  lines.push_back(text.substr(from));
  return lines;
}

// One cell a row in the column, each `<c r="COLUMNrow"` followed by rest.
std::string rowsOf(int rows, const std::string& column, const std::string& rest) {
  std::string cells;
  for (int row = 1; row <= rows; ++row) cells += "<c r=\"" + column + std::to_string(row) + "\"" + rest;
  return sheet(cells);
}

TEST(SpreadsheetCsv, ASheetPastTheBudgetIsCutAtTheEndOfItsLastWholeRow) {
  // 300,000 lines of 17 bytes make 5,100,000 bytes, well past the budget.
  std::string lines;
  for (int i = 0; i < 300'000; ++i) lines += "2025-01-01,lunch\n";
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    std::string line;  // every line of the text
  } rows[] = {
      // A cell at XFD on every row: gigabytes of commas if written whole.
      {"one cell at XFD a row", test::zipOf({{"xl/worksheets/sheet1.xml", rowsOf(2000, "XFD", "><v>1</v></c>")}}),
       "b.xlsx", std::string(16383, ',') + "1"},
      // One shared string named by every row, written once per row.
      {"a shared string on every row",
       test::zipOf({{"xl/sharedStrings.xml", "<sst><si><t>" + std::string(1000, 'x') + "</t></si></sst>"},
                    {"xl/worksheets/sheet1.xml", rowsOf(2000, "A", R"( t="s"><v>0</v></c>)")}}),
       "b.xlsx", std::string(1000, 'x')},
      {"a text file", lines, "b.csv", "2025-01-01,lunch"},
  };
  for (const auto& row : rows) {
    const auto read = spreadsheetCsv(row.bytes, row.name);
    ASSERT_TRUE(read) << row.what;
    EXPECT_TRUE(read->cut) << row.what;
    EXPECT_LE(read->text.size(), kAiSheetTextBudget) << row.what;
    // Together with the check above, this pins the cut to one place: the text fits, but one more
    // row with its line break would not. A reader that gave up early would fail here.
    EXPECT_GT(read->text.size() + row.line.size() + 1, kAiSheetTextBudget) << row.what << ": no room for one more row";
    const auto written = textLines(read->text);
    // A row cut in half or a line break left at the end would show up as a line unlike the others.
    EXPECT_EQ(std::count(written.begin(), written.end(), row.line), static_cast<long>(written.size())) << row.what;
  }
}

TEST(SpreadsheetCsv, ARowLongerThanTheBudgetIsCutInsideIt) {
  // Each letter is two bytes, so a cut at an odd byte would split one. The entities shrink from
  // five bytes to one when unescaped, and the 1,500,000 left are still past the budget.
  std::string letters;
  for (int i = 0; i < 1'500'000; ++i) letters += "\xC3\xA9";
  std::string entities;
  for (int i = 0; i < 1'500'000; ++i) entities += "&amp;";
  const struct {
    const char* what;
    std::string bytes;
    const char* name;
    char fill;  // the text's only byte, or 0 for two-byte letters
  } rows[] = {
      {"a shared string", test::zipOf({{"xl/sharedStrings.xml", "<sst><si><t>" + letters + "</t></si></sst>"},
                                        {"xl/worksheets/sheet1.xml", sheet(R"(<c r="A1" t="s"><v>0</v></c>)")}}),
       "b.xlsx", 0},
      {"an escaped cell",
       test::zipOf({{"xl/worksheets/sheet1.xml", sheet(R"(<c r="A1" t="inlineStr"><is><t>)" + entities + "</t></is></c>")}}),
       "b.xlsx", '&'},
      {"a text file of one line", letters, "b.txt", 0},
  };
  for (const auto& row : rows) {
    const auto read = spreadsheetCsv(row.bytes, row.name);
    ASSERT_TRUE(read) << row.what;
    EXPECT_TRUE(read->cut) << row.what;
    EXPECT_LE(read->text.size(), kAiSheetTextBudget) << row.what;
    // One byte may stay unused, since a two-byte letter that would straddle the budget is left out
    // whole.
    EXPECT_GE(read->text.size(), kAiSheetTextBudget - 1) << row.what;
    if (row.fill) {
      EXPECT_EQ(read->text, std::string(read->text.size(), row.fill)) << row.what;
    } else {
      EXPECT_EQ(read->text.size() % 2, 0u) << row.what << ": cut between letters, not inside one";
      EXPECT_EQ(read->text.substr(read->text.size() - 2), "\xC3\xA9") << row.what;
    }
  }
}

TEST(SpreadsheetCsv, ASheetOfExactlyTheBudgetIsWhole) {
  // The budget is inclusive: a text that just fills it is not marked as cut. The cell must also
  // come out without a closing line break, which would push it one byte over.
  const std::string full(kAiSheetTextBudget, 'x');
  const std::string cell = sheet(R"(<c r="A1" t="inlineStr"><is><t>)" + full + "</t></is></c>");
  for (const auto& [bytes, name] : {std::pair{full, "b.csv"}, std::pair{test::zipOf({{"xl/worksheets/sheet1.xml", cell}}), "b.xlsx"}}) {
    const auto read = spreadsheetCsv(bytes, name);
    ASSERT_TRUE(read) << name;
    EXPECT_FALSE(read->cut) << name;
    EXPECT_EQ(read->text.size(), kAiSheetTextBudget) << name;
  }
}

TEST(XlsxCells, KeepsTheFirstPlacesWhateverTheirOrder) {
  // Stored out of order, with A1 written twice: the later one counts, also when the
  // earlier was settled before it came.
  const std::string xml = sheet(R"(<c r="C3"><v>a</v></c><c r="A1"><v>b</v></c><c r="B1"><v>c</v></c>)"
                                R"(<c r="D4"><v>x</v></c><c r="A1"><v>d</v></c><c r="Z9"><v>e</v></c>)");
  // Places are ranked by row, then column, so the two kept are A1 and B1, though C3 is stored
  // before them. A1 holds "d", the later of its two values. The 26 comes from Z9, which was itself
  // left out.
  const XlsxSheetCells two = xlsxCells(xml, 2);
  ASSERT_EQ(two.cells.size(), 2u);
  EXPECT_EQ(two.cells[0].raw, "d");
  EXPECT_EQ(two.cells[1].raw, "c");
  EXPECT_EQ(two.widest, 26) << "a cell left out still widens every row";
  EXPECT_TRUE(two.dropped);
  const XlsxSheetCells all = xlsxCells(xml, 100);
  // Six cells are stored, but A1 twice, so five places remain.
  EXPECT_EQ(all.cells.size(), 5u);
  EXPECT_FALSE(all.dropped);
  EXPECT_EQ(all.cells.back().raw, "e");
}

TEST(XlsxCells, SharedStringsAreReadOnlyWhereNamedAndCut) {
  const std::string xml = "<sst><si><t>zero</t></si><si><t>one</t><t>!</t></si><si><t>two</t></si></sst>";
  // The results follow the numbers asked for, one each. Number 7 does not exist and gives an empty
  // text, so the others keep their places.
  EXPECT_EQ(xlsxSharedStrings(xml, {1, 2, 7}, 10), (std::vector<std::string>{"one!", "two", ""}));
  // The limit applies to the joined string: "one" and "!" together are cut back to three bytes.
  EXPECT_EQ(xlsxSharedStrings(xml, {0, 1}, 3), (std::vector<std::string>{"zer", "one"}));
  // The limit counts unescaped bytes: the text reads &lt;"x after one pass, and its first two are
  // "&l". Cutting before unescaping would leave "&a".
  EXPECT_EQ(xlsxXmlTextPrefix("&amp;lt;&quot;x", 2), "&l");
}

TEST(SpreadsheetCsv, TextFilesPassAsUtf8) {
  EXPECT_EQ(csv("a\tb\n1\t2", "x.TSV"), "a\tb\n1\t2");
  // The byte FF cannot occur in UTF-8 and becomes the replacement character U+FFFD, while the
  // valid é before it is untouched.
  EXPECT_EQ(csv("caf\xC3\xA9 \xFF", "x.csv"), "caf\xC3\xA9 \xEF\xBF\xBD");
  EXPECT_EQ(csv("abc", "x.txt"), "abc");
  // An ending the reader does not handle is refused by name, even though these bytes would pass as
  // text.
  EXPECT_EQ(csv("abc", "x.xls"), std::nullopt);
  EXPECT_EQ(csv("abc", "x.docx"), std::nullopt);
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
  // Endings are matched whatever their case, and those without a type of their own, such as xls
  // and doc, fall back to text/plain.
  for (const auto& row : rows) EXPECT_EQ(aiMime(row.name), row.mime) << row.name;
}

}  // namespace
}  // namespace voma
