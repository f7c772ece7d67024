#pragma once
// The last row that passes a test, copied out; none when no row does.
#include <algorithm>
#include <optional>

namespace voma {

template <class Rows, class Test>
auto lastWhere(const Rows& rows, Test test) -> std::optional<typename Rows::value_type> {
  const auto it = std::find_if(rows.rbegin(), rows.rend(), test);
  if (it == rows.rend()) return std::nullopt;
  return *it;
}

}  // namespace voma
