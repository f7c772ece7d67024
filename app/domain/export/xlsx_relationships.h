#pragma once
// A relationships part of the package.
#include <string>
#include <vector>

namespace voma {

struct XlsxRelationship {
  std::string id;
  std::string type;  // the last segment of the relationship type ("worksheet", "image" ...)
  std::string target;
};

std::string xlsxRelationshipsXml(const std::vector<XlsxRelationship>& relationships);

}  // namespace voma
