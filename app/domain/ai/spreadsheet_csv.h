#pragma once
// A spreadsheet the model cannot take as a file, turned into comma-separated text
// for the prompt: CSV, TSV and plain text as they are, an xlsx workbook's first
// worksheet part by a reader of our own.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Each part of a workbook is read up to this size uncompressed; a larger one
// (a zip bomb, say) makes the workbook unreadable.
inline constexpr std::size_t kXlsxPartLimit = 64u << 20;

// None for a name of another kind, a workbook that cannot be read, one without a
// worksheet part or without cells, or one whose text would not fit in memory.
std::optional<std::string> spreadsheetCsv(std::string_view bytes, std::string_view name);

}  // namespace voma
