// Notes and names of any bytes written into a workbook: the package is always
// built, its texts are always valid XML, and they read back as the text itself
// less what XML cannot hold.
#include <string>

#include "domain/common/utf8.h"
#include "domain/export/xlsx_book_parts.h"
#include "domain/export/xlsx_text.h"
#include "domain/export/xlsx_writer.h"
#include "domain/fuzz/harnesses.h"

namespace voma::fuzz {
namespace {

constexpr std::string_view kNotes = "notes";

bool xmlChar(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Every character an XML parser accepts, and every "&" an entity of ours.
void checkXmlText(std::string_view part, std::string_view xml) {
  if (encodeUtf8(decodeUtf8(xml)) != xml) broken(kNotes, std::string(part) + " is not UTF-8");
  for (char32_t c : decodeUtf8(xml)) {
    if (!xmlChar(c)) broken(kNotes, std::string(part) + " holds a character XML forbids");
  }
  for (auto at = xml.find('&'); at != std::string_view::npos; at = xml.find('&', at + 1)) {
    const auto rest = xml.substr(at);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
        !rest.starts_with("&quot;")) {
      broken(kNotes, std::string(part) + " holds a bare ampersand");
    }
  }
}

std::string unescape(std::string_view xml) {
  std::string out;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const auto rest = xml.substr(i);
    if (rest.starts_with("&amp;")) out += '&', i += 4;
    else if (rest.starts_with("&lt;")) out += '<', i += 3;
    else if (rest.starts_with("&gt;")) out += '>', i += 3;
    else if (rest.starts_with("&quot;")) out += '"', i += 5;
    else if (rest.starts_with("_x005F_")) out += '_', i += 6;
    else out += xml[i];
  }
  return out;
}

// The input as XML can hold it: broken bytes as U+FFFD, forbidden characters left out.
std::string kept(std::string_view input) {
  std::u32string chars;
  for (char32_t c : decodeUtf8(input)) {
    if (xmlChar(c)) chars.push_back(c);
  }
  return encodeUtf8(chars);
}

}  // namespace

void fuzzNotes(std::string_view input) {
  const std::string note(input);
  XlsxSheet sheet;
  sheet.name = note;
  sheet.numericColumns = {1};
  sheet.rows = {{"Note", "Amount"}, {note, note}};
  sheet.attachments = {{.row = 1, .fileName = note, .bytes = note}};
  const std::vector<XlsxSheet> sheets{sheet};
  if (buildXlsx(sheets, {}).empty()) broken(kNotes, "an empty workbook");

  XlsxBookTables tables;
  tables.strings.indexOf(note);
  const std::string strings = xlsxSharedStringsXml(tables.strings);
  checkXmlText("shared strings", strings);
  const auto open = strings.find("<t xml:space=\"preserve\">") + 24;
  const auto close = strings.rfind("</t>");
  const std::string text = strings.substr(open, close - open);
  if (text.find('<') != std::string::npos) broken(kNotes, "markup inside a text");
  if (unescape(text) != kept(note)) broken(kNotes, "the note does not read back");

  checkXmlText("workbook", xlsxWorkbookXml(sheets));
  const std::string name = xlsxSheetName(note, 0);
  std::size_t units = 0;
  for (char32_t c : decodeUtf8(name)) units += c >= 0x10000 ? 2 : 1;
  if (units > 31 || units == 0) broken(kNotes, "a sheet name outside 1 to 31 units");
}

}  // namespace voma::fuzz
