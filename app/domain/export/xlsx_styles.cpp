/*
 * Hands out cell style numbers for decimal places and later writes the style table those numbers
 * index. Worksheets register places through styleFor as they are written, so the styles part must
 * be rendered after the last of them. The first six cell styles are fixed and are referred to by
 * number in the worksheet writer.
 */
#include "domain/export/xlsx_styles.h"

#include <algorithm>

#include "domain/export/xlsx_xml.h"

namespace voma {

int XlsxDecimals::styleFor(int places) {
  auto found = std::find(places_.begin(), places_.end(), places);
  // Appending keeps styles already handed out valid. If 2 places come first and 0 next, they get
  // styles 6 and 8; sorting the list would change the meaning of written cells.
  if (found == places_.end()) found = places_.insert(places_.end(), places);
  return 6 + 2 * static_cast<int>(found - places_.begin());
}

std::string xlsxStylesXml(const XlsxDecimals& decimals) {
  const auto& places = decimals.places();
  std::string x = std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + std::string(kMainNs) + "\">";
  // One more than the places, for the date format. Custom format ids start at 164, as lower ones
  // are reserved for built-in formats.
  x += "<numFmts count=\"" + std::to_string(places.size() + 1) + "\">";
  x += "<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>";
  for (int p : places) {
    // Two places give "0.00" under id 167; zero places give "0" without a point.
    const std::string code = p == 0 ? "0" : "0." + std::string(p, '0');
    x += "<numFmt numFmtId=\"" + std::to_string(165 + p) + "\" formatCode=\"" + code + "\"/>";
  }
  x += "</numFmts>";
  x += "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
       "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>";
  x += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>";
  x += "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>";
  x += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  // A cell's s attribute is the position in this list, so the order below is binding: 0 default, 1
  // bold header, 2 top-aligned text, 3 date, 4 top-aligned date, 5 centred and wrapped file name.
  x += "<cellXfs count=\"" + std::to_string(6 + 2 * places.size()) + "\">";
  const std::string rest = " fillId=\"0\" borderId=\"0\" xfId=\"0\"";
  const std::string top = "<alignment vertical=\"top\"/>";
  x += "<xf numFmtId=\"0\" fontId=\"0\"" + rest + "/>";
  x += "<xf numFmtId=\"0\" fontId=\"1\"" + rest + " applyFont=\"1\"/>";
  x += "<xf numFmtId=\"0\" fontId=\"0\"" + rest + " applyAlignment=\"1\">" + top + "</xf>";
  x += "<xf numFmtId=\"164\" fontId=\"0\"" + rest + " applyNumberFormat=\"1\"/>";
  x += "<xf numFmtId=\"164\" fontId=\"0\"" + rest + " applyNumberFormat=\"1\" applyAlignment=\"1\">" + top + "</xf>";
  x += "<xf numFmtId=\"0\" fontId=\"0\"" + rest +
       " applyAlignment=\"1\"><alignment vertical=\"bottom\" horizontal=\"center\" wrapText=\"1\"/></xf>";
  // Each entry adds a plain and a top-aligned style, in that order, matching the step of 2 in
  // styleFor and the + 1 for object rows.
  for (int p : places) {
    const std::string id = std::to_string(165 + p);
    x += "<xf numFmtId=\"" + id + "\" fontId=\"0\"" + rest + " applyNumberFormat=\"1\"/>";
    x += "<xf numFmtId=\"" + id + "\" fontId=\"0\"" + rest + " applyNumberFormat=\"1\" applyAlignment=\"1\">" + top +
         "</xf>";
  }
  x += "</cellXfs>";
  x += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  x += "</styleSheet>";
  return x;
}

}  // namespace voma
