#pragma once
// Turns pasted clipboard text (bank statements, receipts, chats, spreadsheets in
// English, Russian or Chinese conventions) into an amount expression whose numbers
// respect the typing limits, or nothing when it cannot be read.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// A plain amount or a formula over "0"-"9", "." and + - * / ( ), or nothing.
// Signs and accounting parentheses around one number are dropped: amounts are
// never negative. decimals is the currency's (2 or 8).
std::optional<std::string> normalizeAmountPaste(std::string_view pasted, int decimals);

// A pasted exchange rate or percentage: a plain number with at most
// fractionDigits fraction digits, a formula as cleaned (signs and wrapping
// parentheses peeled, numbers left as pasted), or nothing.
std::optional<std::string> prepareRatePaste(std::string_view pasted, int fractionDigits = 6);

// A plain amount with every fraction cut (never rounded) to the decimals; a
// formula is returned unchanged.
std::string fitAmountExpr(std::string_view expr, int decimals);

}  // namespace voma
