/*
 * Builds whole workbooks and checks them in two ways: independent readers confirm that they open
 * with the right values, and searches in single archive entries pin the exact XML, part names and
 * ids. Most tests start from flowSheet and add pictures or attachments to it. Row numbers in those
 * lists index the sheet's rows, where 0 is the header, so row 1 appears as spreadsheet row 2. Text
 * columns come first, then picture columns, then attachment columns.
 */
#include "domain/export/xlsx_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "domain/export/attachment_icon.h"
#include "domain/export/tests/xlsx_readback.h"
#include "domain/export/xlsx_pictures.h"

namespace voma {
namespace {

using tests::readEmbeddedFiles;
using tests::readWorkbook;
using tests::zipEntries;
using tests::zipEntry;

// Column A holds dates and C numbers; B and D are plain text. D has no width of its own, which the
// column and icon position checks rely on. The two labels become header cells only when a sheet
// has such files.
XlsxSheet flowSheet(std::string name, std::vector<std::vector<std::string>> dataRows) {
  XlsxSheet sheet;
  sheet.name = std::move(name);
  sheet.dateColumns = {0};
  sheet.numericColumns = {2};
  sheet.columnWidths = {12, 7, 16};
  sheet.rows = {{"Date", "Time", "Amount", "Note"}};
  for (auto& row : dataRows) sheet.rows.push_back(std::move(row));
  sheet.attachmentColumnLabel = "Attachments";
  sheet.imageColumnLabel = "Images";
  return sheet;
}

// The cell of a read-back sheet at ref: [value, number format, type], or null.
Json cellAt(const Json& sheet, const std::string& ref) {
  // A missing cell gives null, and so does a blank one, since the reader leaves out cells without
  // a value.
  for (const auto& cell : sheet["cells"]) {
    if (cell[0] == ref) return Json::array({cell[1], cell[2], cell[3]});
  }
  return Json();
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(XlsxWriter, CellsReadBackTypedByTheirColumn) {
  // The column only offers a type; the text must also fit it. A2 and A3 become dates, the second
  // rolled over to March 1, while "2024-1-1" and "+5" stay text in their typed columns. In column
  // D, "1e3" is text whatever it looks like.
  std::vector<XlsxSheet> sheets{
      flowSheet("a[b]", {{"2024-01-01", "09:07", "0.10", "note"},
                         {"2024-02-30", "10:00", "7", "note"},
                         {"2024-1-1", "", "+5", "1,234.50"},
                         {"01.01.2024", "x", ".5", "1e3"},
                         {"", "", "", ""}}),
      flowSheet("///", {{"2024-03-05", "08:00", "-1234.56", "a\tb\nc"}, {"x", "", "0.00000005", "note"}})};
  const Json book = readWorkbook(buildXlsx(sheets, {}));
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(book[0]["title"], "a b");
  EXPECT_EQ(book[1]["title"], "Sheet2");
  const Json& first = book[0];
  const struct {
    std::string ref;
    Json expected;
  } rows[] = {
      {"A1", {"Date", "General", "s"}},
      {"C1", {"Amount", "General", "s"}},
      {"A2", {"2024-01-01 00:00:00", "yyyy-mm-dd", "d"}},
      {"A3", {"2024-03-01 00:00:00", "yyyy-mm-dd", "d"}},
      {"A4", {"2024-1-1", "General", "s"}},
      {"A5", {"01.01.2024", "General", "s"}},
      {"C2", {0.1, "0.00", "n"}},
      {"C3", {7, "0", "n"}},
      {"C4", {"+5", "General", "s"}},
      {"C5", {".5", "General", "s"}},
      {"D4", {"1,234.50", "General", "s"}},
      {"D5", {"1e3", "General", "s"}},
      {"B2", {"09:07", "General", "s"}},
  };
  for (const auto& row : rows) EXPECT_EQ(cellAt(first, row.ref), row.expected) << row.ref;
  EXPECT_EQ(cellAt(first, "B4"), Json()) << "an empty text makes no cell";
  // The filter covers the header and all five data rows, including the last one, whose texts are
  // all empty.
  EXPECT_EQ(first["filter"], "A1:D6");
  EXPECT_EQ(first["freeze"], "A2");
  EXPECT_EQ(cellAt(book[1], "C2"), Json::array({-1234.56, "0.00", "n"}));
  EXPECT_EQ(cellAt(book[1], "C3"), Json::array({5e-8, "0.00000000", "n"}));
  EXPECT_EQ(cellAt(book[1], "D2")[0], "a\tb\nc");
}

TEST(XlsxWriter, DecimalsOwnFormatsAndStylesInOrderOfFirstUse) {
  std::vector<XlsxSheet> sheets{flowSheet("one", {{"", "", "1.25", ""}}),
                                flowSheet("two", {{"", "", "0.12345678", ""}, {"", "", "3.50", ""}})};
  sheets[1].images.push_back({.row = 1, .bytes = "png", .extension = "png", .width = 10, .height = 10});
  const std::string bytes = buildXlsx(sheets, {});
  const std::string styles = zipEntry(bytes, "xl/styles.xml");
  // Format ids follow the number of decimals: 165 + 2 = 167 and 165 + 8 = 173, with 164 kept for
  // dates.
  EXPECT_NE(styles.find("<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
                        "<numFmt numFmtId=\"167\" formatCode=\"0.00\"/>"
                        "<numFmt numFmtId=\"173\" formatCode=\"0.00000000\"/></numFmts>"),
            std::string::npos);
  // The numbers work out as six fixed styles, 0 to 5, then two per decimal format: one for a plain
  // row, one for a row with a picture. Two decimals take 6 and 7, eight decimals take 8 and 9,
  // which makes ten.
  EXPECT_NE(styles.find("<cellXfs count=\"10\">"), std::string::npos);
  EXPECT_NE(zipEntry(bytes, "xl/worksheets/sheet1.xml").find("<c r=\"C2\" t=\"n\" s=\"6\"><v>1.25</v></c>"),
            std::string::npos);
  const std::string second = zipEntry(bytes, "xl/worksheets/sheet2.xml");
  EXPECT_NE(second.find("<c r=\"C2\" t=\"n\" s=\"9\"><v>0.12345678</v></c>"), std::string::npos) << "row with a picture";
  // The value keeps its text, "3.50" rather than 3.5, and reuses the style that the first sheet
  // introduced.
  EXPECT_NE(second.find("<c r=\"C3\" t=\"n\" s=\"6\"><v>3.50</v></c>"), std::string::npos);
  const Json book = readWorkbook(bytes);
  EXPECT_EQ(cellAt(book[1], "C2"), Json::array({0.12345678, "0.00000000", "n"}));
}

TEST(XlsxWriter, PackageEntriesComeInWritingOrder) {
  XlsxSheet pictures = flowSheet("Expense", {{"2024-01-01", "", "1", ""}, {"2024-01-02", "", "2", ""}});
  // Pictures are grouped by row, with rows in order of first mention. Row 2 comes first, so A and
  // C become image1 and image2, and B, listed second, becomes image3.
  pictures.images = {{.row = 2, .bytes = "A", .extension = "png", .width = 4000, .height = 3000},
                     {.row = 1, .bytes = "B", .extension = "jpeg", .width = 0, .height = 0},
                     {.row = 2, .bytes = "C", .extension = "gif", .width = 30, .height = 60}};
  pictures.attachments = {{.row = 1, .fileName = "a&b<c>.txt", .bytes = "hello"}};
  XlsxSheet plain = flowSheet("Income", {});
  XlsxSheet files = flowSheet("Transfer", {{"", "", "", ""}});
  files.attachments = {{.row = 1, .fileName = "scan", .bytes = ""}};
  const std::string bytes = buildXlsx({pictures, plain, files}, {});
  std::vector<std::string> names;
  for (const auto& [name, content] : zipEntries(bytes)) names.push_back(name);
  // A sheet's parts come before the sheet itself, and the parts shared by the book come last. The
  // icon is stored once, with the first sheet that has attachments. Package numbers run through
  // the whole book, while the vml parts take the sheet's number, so the third sheet has
  // attachments3 but oleObject2.
  const std::vector<std::string> expected{
      "xl/media/image1.png", "xl/media/image2.gif", "xl/media/image3.jpeg", "xl/drawings/drawing1.xml",
      "xl/drawings/_rels/drawing1.xml.rels", "xl/media/attachment.png", "xl/embeddings/oleObject1.bin",
      "xl/drawings/attachments1.vml", "xl/drawings/_rels/attachments1.vml.rels", "xl/worksheets/_rels/sheet1.xml.rels",
      "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/embeddings/oleObject2.bin",
      "xl/drawings/attachments3.vml", "xl/drawings/_rels/attachments3.vml.rels", "xl/worksheets/_rels/sheet3.xml.rels",
      "xl/worksheets/sheet3.xml", "xl/sharedStrings.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
      "xl/styles.xml", "_rels/.rels", "[Content_Types].xml"};
  EXPECT_EQ(names, expected);

  const std::string sheetRels = zipEntry(bytes, "xl/worksheets/_rels/sheet1.xml.rels");
  const auto drawing = sheetRels.find("Id=\"rId1\""), vml = sheetRels.find("Id=\"rIdVml\""),
             object = sheetRels.find("Id=\"rIdObject1025\"");
  // The relationships are listed as drawing, then vml, then embedded objects.
  EXPECT_TRUE(drawing < vml && vml < object) << sheetRels;
  EXPECT_NE(zipEntry(bytes, "xl/worksheets/_rels/sheet3.xml.rels").find("Id=\"rIdObject1025\" Type=\"http://schemas."
                                                                        "openxmlformats.org/officeDocument/2006/"
                                                                        "relationships/oleObject\" Target=\"../"
                                                                        "embeddings/oleObject2.bin\""),
            std::string::npos);
  const std::string types = zipEntry(bytes, "[Content_Types].xml");
  // One default per extension in the archive: png, gif, jpeg, vml, bin, rels and xml.
  EXPECT_EQ(count(types, "<Default "), 7u);
  EXPECT_EQ(count(types, "/xl/worksheets/sheet"), 3u);
  EXPECT_EQ(count(types, "/xl/drawings/drawing"), 1u);
  const std::string workbookRels = zipEntry(bytes, "xl/_rels/workbook.xml.rels");
  // The three sheets come first, so the styles follow as rId4 and the next book part as rId5.
  EXPECT_NE(workbookRels.find("Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                              "styles\" Target=\"styles.xml\""),
            std::string::npos);
  EXPECT_NE(workbookRels.find("Id=\"rId5\""), std::string::npos);
  for (const auto& [name, content] : zipEntries(bytes)) {
    const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
    if (xml) {
      EXPECT_TRUE(content.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")) << name;
    }
  }
  // The vml part is the exception: it starts directly with its root element, without an XML
  // declaration.
  EXPECT_TRUE(zipEntry(bytes, "xl/drawings/attachments1.vml").starts_with("<xml "));
  EXPECT_EQ(readWorkbook(bytes).size(), 3u);
}

TEST(XlsxWriter, PicturesFitA96PixelSquareBesideTheirRows) {
  const struct {
    int width, height;
    XlsxPictureSize shown;
  } rows[] = {{4000, 3000, {96, 72}}, {0, 0, {96, 96}}, {30, 60, {48, 96}}, {1, 5000, {1, 96}}, {-1, 10, {96, 96}}};
  for (const auto& row : rows) EXPECT_EQ(xlsxFitPicture(row.width, row.height), row.shown) << row.width;

  XlsxSheet sheet = flowSheet("Expense", {{"2024-01-01", "", "1", ""}, {"", "", "", ""}});
  sheet.images = {{.row = 2, .bytes = "A", .extension = "png", .width = 4000, .height = 3000},
                  {.row = 2, .bytes = "B", .extension = "png", .width = 10, .height = 10}};
  const std::string bytes = buildXlsx({sheet}, {});
  const std::string drawing = zipEntry(bytes, "xl/drawings/drawing1.xml");
  // Columns and rows count from 0 here, so 4 and 2 mean cell E3. Lengths are in EMU, 9525 to the
  // pixel: 38100 is a 4-pixel offset, 914400 is 96 pixels and 685800 is 72.
  EXPECT_NE(drawing.find("<xdr:from><xdr:col>4</xdr:col><xdr:colOff>38100</xdr:colOff><xdr:row>2</xdr:row>"
                         "<xdr:rowOff>38100</xdr:rowOff></xdr:from><xdr:ext cx=\"914400\" cy=\"685800\"/>"),
            std::string::npos);
  EXPECT_NE(drawing.find("<xdr:col>5</xdr:col>"), std::string::npos) << "second picture of the row";
  const std::string worksheet = zipEntry(bytes, "xl/worksheets/sheet1.xml");
  // Column 4 has no width and so gets no element. The row with the most pictures has two, which
  // makes columns 5 and 6 picture columns.
  EXPECT_NE(worksheet.find("<cols><col min=\"1\" max=\"1\" width=\"12.0\" customWidth=\"1\"/><col min=\"2\" max=\"2\" "
                           "width=\"7.0\" customWidth=\"1\"/><col min=\"3\" max=\"3\" width=\"16.0\" customWidth=\"1\"/>"
                           "<col min=\"5\" max=\"6\" width=\"15.0\" customWidth=\"1\"/></cols>"),
            std::string::npos);
  // 78 points are 104 pixels: the 96-pixel square plus 4 above and 4 below.
  EXPECT_NE(worksheet.find("<row r=\"3\" ht=\"78.0\" customHeight=\"1\">"), std::string::npos);
  EXPECT_NE(worksheet.find("<c r=\"E1\" t=\"s\" s=\"1\">"), std::string::npos) << "the picture column's header";
  EXPECT_NE(worksheet.find("<drawing r:id=\"rId1\"/></worksheet>"), std::string::npos);
}

TEST(XlsxWriter, EmbeddedFilesReadBackByteForByte) {
  std::string binary;
  // The multiplier is odd, so the content runs through all 256 byte values, NUL included, and 9000
  // bytes spread the package over several sectors.
  for (int i = 0; i < 9000; ++i) binary.push_back(static_cast<char>((i * 131) & 0xFF));
  XlsxSheet first = flowSheet("Expense", {{"2024-01-01", "", "1", ""}, {"2024-01-02", "", "2", ""}});
  first.attachments = {{.row = 2, .fileName = "Receipt 05.PDF", .bytes = binary},
                       {.row = 1, .fileName = "a&b<c>.txt", .bytes = "hello"},
                       {.row = 2, .fileName = "empty", .bytes = ""}};
  XlsxSheet second = flowSheet("Income", {{"2024-01-03", "", "3", ""}});
  second.attachments = {{.row = 1, .fileName = "数据.表", .bytes = "x"}};
  const std::string bytes = buildXlsx({first, second}, {});
  const Json files = readEmbeddedFiles(bytes);
  ASSERT_EQ(files.size(), 4u);
  const struct {
    std::string label;
    std::string data;
  } expected[] = {{"attachment.PDF", binary}, {"attachment.empty", ""}, {"attachment.txt", "hello"},
                  {"attachment", "x"}};  // row 2's files first: rows go in order of first mention
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& file = files[i];
    // The literal is split because \x01C would be read as one longer hex escape; "O" is no hex
    // digit, so the others need no split.
    EXPECT_EQ(file["streams"], Json::array({"\x01" "CompObj", "\x01Ole", "\x01Ole10Native"}));
    EXPECT_EQ(file["clsid"], "0003000C-0000-0000-C000-000000000046");
    // The package carries only the reduced label, so "empty", a name without a dot, becomes
    // "attachment.empty". The full file name is in the sheet's cell, checked below.
    EXPECT_EQ(file["label"], expected[i].label);
    EXPECT_EQ(file["temp"], expected[i].label);
    std::string hex;
    // Lowercase digits, high half first, to match what Python's hex() prints.
    for (unsigned char c : expected[i].data) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    EXPECT_EQ(file["data"], hex) << expected[i].label;
  }
  const Json book = readWorkbook(bytes);
  EXPECT_EQ(cellAt(book[0], "E1")[0], "Attachments");
  // Files of one row go side by side: row 2 is spreadsheet row 3, so its two names stand in E3 and
  // F3.
  EXPECT_EQ(cellAt(book[0], "E3")[0], "Receipt 05.PDF");
  EXPECT_EQ(cellAt(book[0], "F3")[0], "empty");
  EXPECT_EQ(cellAt(book[0], "E2")[0], "a&b<c>.txt");
}

TEST(XlsxWriter, AttachmentIconsSitInTheirColumnsAndRows) {
  XlsxSheet sheet = flowSheet("Expense", {{"2024-01-01", "", "1", ""}, {"", "", "", ""}, {"", "", "", ""}});
  sheet.images = {{.row = 1, .bytes = "A", .extension = "png", .width = 1, .height = 1}};
  sheet.attachments = {{.row = 3, .fileName = "a&b<c>.txt", .bytes = "1"}, {.row = 3, .fileName = "two", .bytes = "2"}};
  XlsxSheet again = flowSheet("Income", {{"", "", "", ""}});
  again.attachments = {{.row = 1, .fileName = "c.txt", .bytes = "3"}};
  const std::string bytes = buildXlsx({sheet, again}, {});
  const std::string vml = zipEntry(bytes, "xl/drawings/attachments1.vml");
  // S = 89 + 54 + 117 + 64 = 324, one picture column of 110: x = (474 + 145 k) × 0.75;
  // row 3's top = 20 + 104 + 20 = 144: y = 152 × 0.75.
  EXPECT_NE(vml.find("id=\"_x0000_s1025\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:355.5pt;"
                     "margin-top:114.0pt;width:48pt;height:48pt;z-index:1025\""),
            std::string::npos)
      << vml;
  // The second icon sits one attachment column further right: (474 + 145) × 0.75 = 464.25 points.
  EXPECT_NE(vml.find("margin-left:464.25pt;margin-top:114.0pt"), std::string::npos);
  EXPECT_NE(vml.find("o:title=\"a&amp;b&lt;c&gt;.txt\""), std::string::npos);
  // The anchor gives column, x, row and y for the top left corner, then for the bottom right,
  // counted from 0 and in pixels. Column 5 is F, after the picture column E. 40 + 64 = 104 and 8 +
  // 64 = 72, where 64 pixels are the icon's 48 points.
  EXPECT_NE(vml.find("<x:Anchor>5,40,3,8,5,104,3,72</x:Anchor>"), std::string::npos);
  EXPECT_NE(vml.find("<x:Anchor>6,40,3,8,6,104,3,72</x:Anchor>"), std::string::npos);
  const std::string worksheet = zipEntry(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(worksheet.find("<col min=\"6\" max=\"7\" width=\"20\" customWidth=\"1\"/>"), std::string::npos);
  // The shape id and relationship id must agree with the vml part and the sheet's relationships,
  // because they tie the icon to its package.
  EXPECT_NE(worksheet.find("<legacyDrawing r:id=\"rIdVml\"/><oleObjects><oleObject progId=\"Package\" "
                           "dvAspect=\"DVASPECT_ICON\" shapeId=\"1025\" r:id=\"rIdObject1025\"/><oleObject "
                           "progId=\"Package\" dvAspect=\"DVASPECT_ICON\" shapeId=\"1026\" r:id=\"rIdObject1026\"/>"
                           "</oleObjects></worksheet>"),
            std::string::npos);
  EXPECT_NE(worksheet.find("<c r=\"F4\" t=\"s\" s=\"5\">"), std::string::npos);
  const std::string second = zipEntry(bytes, "xl/worksheets/sheet2.xml");
  // Shape ids start again at 1025 in the next sheet, but package numbers go on: the first sheet
  // used 1 and 2, so this one has oleObject3.
  EXPECT_NE(second.find("shapeId=\"1025\" r:id=\"rIdObject1025\""), std::string::npos);
  EXPECT_NE(zipEntry(bytes, "xl/worksheets/_rels/sheet2.xml.rels").find("../embeddings/oleObject3.bin"),
            std::string::npos);
  EXPECT_EQ(zipEntry(bytes, "xl/media/attachment.png"), attachmentIconPng());
}

TEST(XlsxWriter, HeaderOnlyAndEmptySheets) {
  XlsxSheet header = flowSheet("Only header", {});
  XlsxSheet empty;
  empty.name = "Empty";
  XlsxSheet quoted = flowSheet("it's", {{"", "", "", ""}});
  const std::string bytes = buildXlsx({header, empty, quoted}, {});
  // A sheet with only a header still gets a filter, over that one row.
  EXPECT_NE(zipEntry(bytes, "xl/worksheets/sheet1.xml").find("<autoFilter ref=\"A1:D1\"/>"), std::string::npos);
  const std::string emptyXml = zipEntry(bytes, "xl/worksheets/sheet2.xml");
  // A sheet without rows gets neither columns nor a filter, so nothing follows its data.
  EXPECT_NE(emptyXml.find("<sheetData></sheetData></worksheet>"), std::string::npos);
  EXPECT_EQ(emptyXml.find("<cols>"), std::string::npos);
  const std::string workbook = zipEntry(bytes, "xl/workbook.xml");
  // The hidden filter names use the sheet's index from 0. The empty sheet has no filter and is
  // skipped, so the ids are 0 and 2. An apostrophe in a sheet name is doubled inside the quotes.
  EXPECT_NE(workbook.find("<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">"
                          "'Only header'!$A$1:$D$1</definedName><definedName name=\"_xlnm._FilterDatabase\" "
                          "localSheetId=\"2\" hidden=\"1\">'it''s'!$A$1:$D$2</definedName></definedNames>"),
            std::string::npos)
      << workbook;
  // A row of empty texts is still written, and the filter range counts it.
  EXPECT_NE(zipEntry(bytes, "xl/worksheets/sheet3.xml").find("<row r=\"2\"></row>"), std::string::npos);
  const Json book = readWorkbook(bytes);
  EXPECT_EQ(book[2]["title"], "it's");
  EXPECT_EQ(book[2]["filter"], "A1:D2");
}

TEST(XlsxWriter, RepeatedTextsAreSharedOnce) {
  const std::string bytes = buildXlsx({flowSheet("a", {{"x", "same", "", "same"}}), flowSheet("b", {{"", "same"}})}, {});
  const std::string strings = zipEntry(bytes, "xl/sharedStrings.xml");
  // Sharing works within a sheet and across sheets: "same" fills three cells in two sheets but is
  // stored once.
  EXPECT_EQ(count(strings, ">same<"), 1u);
  EXPECT_NE(strings.find("count=\"6\" uniqueCount=\"6\""), std::string::npos);  // 4 headers, "x", "same"
}

TEST(XlsxWriter, ProgressRunsOverRowsThenTheArchive) {
  std::vector<std::vector<std::string>> rows(298, {"2024-01-01", "", "1", ""});
  XlsxSheet sheet = flowSheet("Expense", rows);
  sheet.attachments = {{.row = 1, .fileName = "a.txt", .bytes = "1"}};
  std::vector<double> seen;
  buildXlsx({sheet}, [&seen](double p) { seen.push_back(p); });  // 299 rows + 1 file = 300 units
  // Guards the indexing below; with fewer reports it would read past the end.
  ASSERT_GE(seen.size(), 3u);
  // Rows and files fill the first half, with a report after 256 units and another when all 300 are
  // done.
  EXPECT_NEAR(seen[0], 256 * 0.5 / 300, 1e-12);
  EXPECT_DOUBLE_EQ(seen[1], 0.5);
  EXPECT_DOUBLE_EQ(seen[2], 0.5) << "the archive starts at 0.5";
  EXPECT_DOUBLE_EQ(seen.back(), 1.0);
  // From its start at 0.5 the archive may only rise and stays at or below 0.99, so 1.0 is reported
  // just once, at the end.
  for (std::size_t i = 2; i + 1 < seen.size(); ++i) {
    EXPECT_LE(seen[i], seen[i + 1]);
    EXPECT_LE(seen[i], 0.99);
  }
  EXPECT_EQ(seen.size(), 2u + 12u + 1u);  // 12 entries: icon, package, vml, its rels, sheet rels, sheet, 6 book parts
}

// User text of any kind (controls, lone surrogates, broken UTF-8, escape-like
// forms, any plane) still gives a workbook that opens, with the text kept where
// XML can hold it.
TEST(XlsxWriter, AnyUserTextGivesAWorkbookThatOpens) {
  // The seed is fixed and the generator's output is set by the C++ standard, so a failing text
  // comes back on the next run.
  std::mt19937 random(57);
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 40; ++r) {
    std::string note;
    for (int i = 0; i < 30; ++i) {
      switch (random() % 5) {
        case 0: note.push_back(static_cast<char>(random() % 32)); break;
        // A single byte of any value may break a sequence or join its neighbours into a valid one.
        case 1: note.push_back(static_cast<char>(random() % 256)); break;
        case 2: note += "\xED\xA0\x80"; break;  // a high surrogate, encoded alone
        case 3: note += "_x0041_"; break;
        default: note += "😀"; break;
      }
    }
    rows.push_back({"2024-01-01", note, "1", note});
  }
  // The first random note also names the sheet, so the sheet name rules meet the same kind of text
  // as the cells.
  std::vector<XlsxSheet> sheets{flowSheet(rows[0][1], rows)};
  const Json book = readWorkbook(buildXlsx(sheets, {}));
  // A workbook that the reader cannot open gives null, whose size is 0, so this also checks that
  // it opened.
  ASSERT_EQ(book.size(), 1u);
  EXPECT_NE(cellAt(book[0], "D2").dump().find("_x0041_"), std::string::npos) << "escape-like text stays literal";
}

}  // namespace
}  // namespace voma
