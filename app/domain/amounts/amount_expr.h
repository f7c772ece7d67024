#pragma once
// Amount expressions: every amount is typed as a small formula over "0"-"9", ".",
// "+", "-", "*", "/", "(" and ")" that stays text until a value is needed. This
// file reads such a text and turns it into minor units of a currency.
//
// The rules work on a currency's number of decimals (8 for the 8-decimal scale,
// anything else is the 2-decimal scale); the forms taking a currency code (none
// for no currency) look the decimals up in the currency table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Minor units in one major unit: 100000000 for 8 decimals, else 100.
std::int64_t amountUnitsPerMajor(int decimals);
// The largest amount in minor units: 999999999999999 for 8 decimals, else
// 999999999999 (9,999,999.99999999 and 9,999,999,999.99 major units).
std::int64_t amountMaxUnits(int decimals);

// True for the six characters that make a text a formula: + - * / ( ).
bool isAmountOpChar(char c);
// True when the text holds none of + - * / ( ).
bool isPlainAmountExpr(std::string_view text);

// Fraction digits allowed in one term while typing: a formula allows 6 per term
// (or the decimals when they are 7 or more), a plain amount the decimals.
int amountTermFracLimit(int decimals, std::string_view text);

// Reads one expression text once by recursive descent: "+"/"-" over "*"/"/",
// both left-associative. It never fails: it stops quietly at the first thing it
// cannot use and keeps the value read so far.
class AmountExprParser {
 public:
  // Parentheses nested deeper than this are not read, which bounds the recursion
  // (a text nested deeper reads as if the factor were missing).
  static constexpr int kMaxDepth = 100;

  explicit AmountExprParser(std::string_view text) : text_(text) {}

  // The value of the text, 0 when nothing is readable or the result is not a number.
  double parse();
  // Where reading stopped; equals the text's length when the whole text was used.
  std::size_t position() const { return pos_; }

 private:
  std::optional<double> expression(bool topLevel, int depth);
  std::optional<double> term(int depth);
  std::optional<double> factor(int depth);
  double number();
  bool canStartFactor() const;
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The value of an expression in minor units, 0 to amountMaxUnits(decimals):
// negative results give 0, values beyond the limit are clamped, and a result that
// is not a finite number gives 0. Rounds half away from zero on the double product.
std::int64_t evalAmountUnits(std::string_view expr, int decimals);
std::int64_t evalAmountUnits(std::string_view expr, std::optional<std::string_view> currency);

}  // namespace voma
