/*
 * Renders a list of relationships as one XML part, in the order given.
 */
#include "domain/export/xlsx_relationships.h"

#include "domain/export/xlsx_text.h"
#include "domain/export/xlsx_xml.h"

namespace voma {

std::string xlsxRelationshipsXml(const std::vector<XlsxRelationship>& relationships) {
  std::string x = std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + std::string(kPackageRelNs) + "\">";
  for (const auto& r : relationships) {
    // Only the target is escaped; id and type are written as they are, so callers must pass
    // XML-safe text there.
    x += "<Relationship Id=\"" + r.id + "\" Type=\"" + std::string(kRelTypeBase) + r.type + "\" Target=\"" +
         xlsxEscape(r.target) + "\"/>";
  }
  return x + "</Relationships>";
}

}  // namespace voma
