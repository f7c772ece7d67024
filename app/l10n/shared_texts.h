#pragma once
// Words that many screens show, in their three variants.
#include <QString>
#include <string_view>

namespace voma {

struct SharedText {
  std::string_view name;
  QString en;
  QString ru;
  QString zh;
};

// The text of that name, or none. "save" finishes an editor or sheet;
// "saveRecord" stores a setting or a record.
const SharedText* findSharedText(std::string_view name);

}  // namespace voma
