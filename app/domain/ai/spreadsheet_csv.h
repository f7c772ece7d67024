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

// The most sheet text one prompt carries, more than a model's context takes in.
// A longer sheet is cut at the end of a row (inside the first row when that alone
// is longer), and it is built no further than that: a small workbook whose cells
// name one huge shared string would otherwise make gigabytes of text.
inline constexpr std::size_t kAiSheetTextBudget = 1u << 20;

struct SheetText {
  std::string text;  // valid UTF-8, at most kAiSheetTextBudget bytes
  bool cut = false;  // the sheet went on past the budget
  bool operator==(const SheetText&) const = default;
};

// None for a name of another kind, a workbook that cannot be read, or one without
// a worksheet part or without cells.
std::optional<SheetText> spreadsheetCsv(std::string_view bytes, std::string_view name);

}  // namespace voma
