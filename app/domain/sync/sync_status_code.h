#pragma once
// Folds any error word of a sync run into the few classes the screens explain:
// "partial", "attachment_missing", "connect", "forbidden", "missing", "read",
// "exists" or "submit". Unknown words count as a failed send ("submit").
#include <string>
#include <string_view>

namespace voma {

std::string syncStatusCode(std::string_view word);

}  // namespace voma
