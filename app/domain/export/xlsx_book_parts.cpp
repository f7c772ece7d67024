/*
 * Builds the XML of the parts that tie the package together. Sheets are numbered by their position
 * in the vector, and that number recurs in sheet ids, relationship ids, part names and content
 * types, so these functions must agree on the sheets and their order. Shared strings are collected
 * while worksheets are written, so their part is complete only after the last worksheet.
 */
#include "domain/export/xlsx_book_parts.h"

#include "domain/export/xlsx_relationships.h"
#include "domain/export/xlsx_text.h"
#include "domain/export/xlsx_xml.h"

namespace voma {
namespace {

// "$A$1:$I$31" from "A1:I31".
std::string absolute(const std::string& range) {
  std::string out;
  bool inLetters = false;
  for (char c : range) {
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    // The dollar goes before the first letter of a run and the first digit after it. In "AB12",
    // inLetters is already true at "B" and already false at "2", giving "$AB$12".
    if ((letter && !inLetters) || (digit && inLetters)) out.push_back('$');
    if (letter) inLetters = true;
    if (!letter) inLetters = false;
    out.push_back(c);
  }
  return out;
}

std::string quotedSheetName(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    out.push_back(c);
    // Within the quotes an apostrophe is doubled: Bob's becomes 'Bob''s'!.
    if (c == '\'') out.push_back('\'');
  }
  return out + "'!";
}

std::string filterNames(const std::vector<XlsxSheet>& sheets) {
  std::string names;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const auto range = xlsxFilterRange(sheets[i]);
    // A sheet without a header gets no name, but i still advances, so localSheetId stays the
    // 0-based position of the sheet.
    if (!range) continue;
    // The title must be made exactly as in xlsxWorkbookXml, or the reference would point at no
    // sheet. XML escaping comes last, over the finished reference.
    const std::string target = quotedSheetName(xlsxSheetName(sheets[i].name, static_cast<int>(i))) + absolute(*range);
    names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) + "\" hidden=\"1\">" +
             xlsxEscape(target) + "</definedName>";
  }
  return names.empty() ? names : "<definedNames>" + names + "</definedNames>";
}

}  // namespace

std::string xlsxSharedStringsXml(const XlsxSharedStrings& strings) {
  const std::string count = std::to_string(strings.texts().size());
  std::string x = std::string(kXmlDeclaration) + "<sst xmlns=\"" + std::string(kMainNs) + "\" count=\"" + count +
                  "\" uniqueCount=\"" + count + "\">";
  // Cells cite a text by its position in this list, so the order must be kept. xml:space keeps
  // leading and trailing blanks.
  for (const std::string* text : strings.texts()) x += "<si><t xml:space=\"preserve\">" + xlsxCellText(*text) + "</t></si>";
  return x + "</sst>";
}

std::string xlsxWorkbookXml(const std::vector<XlsxSheet>& sheets) {
  std::string x = std::string(kXmlDeclaration) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                  std::string(kRelNs) + "\"><sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The first sheet gets sheetId 1 and rId1, which xlsxWorkbookRelationshipsXml resolves to
    // worksheets/sheet1.xml.
    x += "<sheet name=\"" + xlsxEscape(xlsxSheetName(sheets[i].name, static_cast<int>(i))) + "\" sheetId=\"" + n +
         "\" r:id=\"rId" + n + "\"/>";
  }
  return x + "</sheets>" + filterNames(sheets) + "</workbook>";
}

std::string xlsxWorkbookRelationshipsXml(std::size_t sheetCount) {
  std::vector<XlsxRelationship> rels;
  for (std::size_t i = 1; i <= sheetCount; ++i) {
    rels.push_back({"rId" + std::to_string(i), "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml"});
  }
  // Ids continue after the sheets: with 3 sheets, styles is rId4 and sharedStrings rId5.
  rels.push_back({"rId" + std::to_string(sheetCount + 1), "styles", "styles.xml"});
  rels.push_back({"rId" + std::to_string(sheetCount + 2), "sharedStrings", "sharedStrings.xml"});
  return xlsxRelationshipsXml(rels);
}

std::string xlsxPackageRelationshipsXml() {
  return xlsxRelationshipsXml({{"rId1", "officeDocument", "xl/workbook.xml"}});
}

std::string xlsxContentTypesXml(std::size_t sheetCount, int drawingCount) {
  const std::string office = "application/vnd.openxmlformats-officedocument.";
  std::string x = std::string(kXmlDeclaration) + "<Types xmlns=\"" + std::string(kContentTypesNs) + "\">";
  // Media parts get their type by extension alone, so a picture's extension must be one listed
  // here.
  const std::pair<const char*, std::string> defaults[] = {
      {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"xml", "application/xml"},
      {"png", "image/png"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"bin", office + "oleObject"},
      {"vml", office + "vmlDrawing"}};
  for (const auto& [extension, type] : defaults) {
    x += "<Default Extension=\"" + std::string(extension) + "\" ContentType=\"" + type + "\"/>";
  }
  // XML parts need their own entry, since the default for "xml" is only the generic type.
  const auto override = [&x](const std::string& part, const std::string& type) {
    x += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
  };
  override("/xl/workbook.xml", office + "spreadsheetml.sheet.main+xml");
  for (std::size_t i = 1; i <= sheetCount; ++i) {
    override("/xl/worksheets/sheet" + std::to_string(i) + ".xml", office + "spreadsheetml.worksheet+xml");
  }
  for (int m = 1; m <= drawingCount; ++m) {
    override("/xl/drawings/drawing" + std::to_string(m) + ".xml", office + "drawing+xml");
  }
  override("/xl/styles.xml", office + "spreadsheetml.styles+xml");
  override("/xl/sharedStrings.xml", office + "spreadsheetml.sharedStrings+xml");
  return x + "</Types>";
}

}  // namespace voma
