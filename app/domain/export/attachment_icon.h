#pragma once
// The icon that stands for each packaged file in an exported workbook: a 64 × 64
// PNG of a sheet of paper marked "FILE".
#include <string>

namespace voma {

std::string attachmentIconPng();

}  // namespace voma
