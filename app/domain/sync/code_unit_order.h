#pragma once
// Text order by UTF-16 code units, the order peers sort keys and ids in. It equals
// byte order of UTF-8 except between characters above U+FFFF and those from
// U+E000 to U+FFFF, which UTF-16 puts the other way round.
#include <string_view>

namespace voma {

bool codeUnitLess(std::string_view a, std::string_view b);

struct CodeUnitLess {
  bool operator()(std::string_view a, std::string_view b) const { return codeUnitLess(a, b); }
};

}  // namespace voma
