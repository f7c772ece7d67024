#pragma once
// The amount being typed in one amount sheet: applies one key at a time within the
// typing limits. Limits bound what can be typed, never the value of a formula,
// which evaluation clamps.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// The key name of a typed character, judged by the first code point only: the
// operator and parenthesis characters of any layout, full-width forms included.
// Key names: "+", "-", "*", "/" and "paren"; nothing for anything else.
std::optional<std::string> amountKeyFromTyped(std::string_view typed);

// One key of amount typing ("0"-"9", ".", "+", "-", "*", "/", "paren", "back",
// or a typed operator character) applied to an expression: the text it becomes,
// or none when the key is refused. `termFull` tells when the last number may take
// no more digits; amounts and rates bound their digits differently.
std::optional<std::string> applyAmountKey(std::string_view expr, bool fresh, std::string_view key,
                                          const std::function<bool(std::string_view term)>& termFull);

struct AmountInput {
  std::string expr;
  std::optional<std::string> currency;  // whose decimals and limits apply; none: 2 decimals
  // Set when a seeded amount is shown and after "=": while set and the text is
  // plain, the next digit or point starts a new amount.
  bool fresh = false;

  // Applies a key name ("0"-"9", ".", "+", "-", "*", "/", "paren", "back") or a
  // typed character. False when the key is refused; the input is then unchanged.
  bool pushKey(std::string_view key);
  // Replaces the expression by its compact value and sets fresh.
  void equals();

  std::int64_t units() const;
  // The display form of the amount.
  std::string text() const;
  bool hasFormula() const;
  // The display form of the formula, or "" for a plain amount.
  std::string formula() const;
};

}  // namespace voma
