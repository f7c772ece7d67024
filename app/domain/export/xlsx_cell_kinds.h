#pragma once
// How a data cell's text is read as a date or a number.
#include <optional>
#include <string_view>

namespace voma {

// Days from 1899-12-30 of a "yyyy-MM-dd" text, a month or day beyond its range
// rolling over ("2024-02-30" is 2024-03-01); none for any other text.
std::optional<long> xlsxDateSerial(std::string_view text);

// The decimal places of a plain decimal number ("-12", "0.10"); none when the text
// is anything else ("+5", ".5", "5.", "1e3", " 5", "1,234.50").
std::optional<int> xlsxNumberPlaces(std::string_view text);

}  // namespace voma
