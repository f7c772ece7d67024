#pragma once
// Given names offered to a user who has not named themself.
#include <span>
#include <string>
#include <string_view>

namespace voma {

// 64 names in Chinese ("zh"), Russian ("ru") or English (any other language).
std::span<const std::string_view> givenNamesFor(std::string_view languageTag);
std::string randomGivenName(std::string_view languageTag);

}  // namespace voma
