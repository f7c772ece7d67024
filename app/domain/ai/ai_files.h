#pragma once
// What kind of file the user handed to AI entry, by the ending of its name
// (compared without regard to case): how it travels to the model.
#include <string>
#include <string_view>

namespace voma {

bool aiImageFile(std::string_view name);
bool aiPdfFile(std::string_view name);
std::string aiMime(std::string_view name);

}  // namespace voma
