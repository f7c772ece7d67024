/*
 * Edits the text of an amount one key at a time and evaluates it on demand. pushKey supplies the
 * digit limits of the currency and lets applyAmountKey work out the new text or refuse the key;
 * expr and fresh change only when a key is accepted. The text remains the single source of the
 * value: units() evaluates it anew, and equals() and text() build on that.
 */
#include "domain/amounts/amount_input.h"

#include <algorithm>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_text.h"
#include "domain/money/currencies.h"
#include "domain/common/utf8.h"

namespace voma {
namespace {

bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

bool endsWith(std::string_view text, char c) { return !text.empty() && text.back() == c; }

bool endsWithOperator(std::string_view text) { return !text.empty() && isOperator(text.back()); }

// The part after the last of + - * / ( ), the whole text when there is none.
std::string_view lastTerm(std::string_view text) {
  // "12+3.5" gives "3.5"; a text ending in an operator or parenthesis gives an empty term.
  std::size_t start = text.size();
  while (start > 0 && !isAmountOpChar(text[start - 1])) --start;
  return text.substr(start);
}

// Digits of the integer part a term may hold.
std::size_t integerDigitLimit(int decimals) { return decimals == 8 ? 7 : 10; }

}  // namespace

std::optional<std::string> amountKeyFromTyped(std::string_view typed) {
  switch (firstCodePoint(typed)) {
    case U'*': case U'\u00D7': case U'\uFF0A': case U'\u2217':
      return "*";
    case U'/': case U'\u00F7': case U'\uFF0F':
      return "/";
    case U'+': case U'\uFF0B':
      return "+";
    case U'-': case U'\u2212': case U'\uFF0D': case U'\u2013': case U'\u2014':
      return "-";
    case U'(': case U')': case U'\uFF08': case U'\uFF09':
      return "paren";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> applyAmountKey(std::string_view expr, bool fresh, std::string_view key,
                                          const std::function<bool(std::string_view term)>& termFull) {
  // Stays a local because key may become a view into its string.
  const auto named = amountKeyFromTyped(key);
  if (named) key = *named;
  const std::string_view term = lastTerm(expr);
  const bool plain = isPlainAmountExpr(expr);
  std::string next(expr);

  if (key == "back") {
    if (next.empty()) return std::nullopt;
    next.pop_back();
  } else if (key == ".") {
    if (endsWith(expr, ')')) return std::nullopt;
    if (fresh && plain) {
      next = "0.";
    } else {
      if (term.find('.') != std::string_view::npos) return std::nullopt;
      // A term gets a leading zero when it starts with the point: "5+" becomes "5+0.".
      next += term.empty() ? "0." : ".";
    }
  } else if (key.size() == 1 && isOperator(key[0])) {
    if (expr.empty() || endsWith(expr, '(')) return std::nullopt;
    // A new operator replaces a trailing one, so "5+" and "*" give "5*"; a dangling point goes
    // too, so "5." and "+" give "5+".
    if (endsWithOperator(expr) || endsWith(expr, '.')) next.pop_back();
    next += key;
  } else if (key == "paren") {
    const auto opens = std::count(expr.begin(), expr.end(), '(');
    const auto closes = std::count(expr.begin(), expr.end(), ')');
    if (!expr.empty() && !endsWithOperator(expr) && !endsWith(expr, '(')) {
      // After a number or ")", the key closes an open group first: "(2+3" becomes "(2+3)", and
      // pressing it again gives "(2+3)*(".
      if (closes < opens) {
        if (endsWith(next, '.')) next.pop_back();
        next += ")";
      } else {
        next += "*(";  // an implied multiplication
      }
    } else {
      next += "(";
    }
  } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    if (endsWith(expr, ')')) return std::nullopt;
    if (fresh && plain) {
      next = std::string(key);
    } else {
      if (termFull(term)) return std::nullopt;
      // A lone zero is replaced, so "10+0" and "5" give "10+5"; "0." is kept.
      if (term == "0") next.pop_back();
      next += key;
    }
  } else {
    return std::nullopt;  // not a key of amount typing
  }
  return next;
}

bool AmountInput::pushKey(std::string_view key) {
  const int decimals = currencyDecimals(currency);
  const auto termFull = [&](std::string_view term) {
    const auto point = term.find('.');
    if (point == std::string_view::npos) {
      // Leading zeros do not use up the limit. With 2 decimals the eleventh significant digit is
      // refused.
      const auto significant = term.find_first_not_of('0');
      const std::size_t digits = significant == std::string_view::npos ? 0 : term.size() - significant;
      return digits >= integerDigitLimit(decimals);
    }
    const auto fractionDigits = term.size() - point - 1;
    // The limit depends on the whole text: with 2 decimals, "1.25" takes no further digit but
    // "3*1.25" does. The max keeps a negative limit from turning into a huge unsigned number.
    return fractionDigits >= static_cast<std::size_t>(std::max(0, amountTermFracLimit(decimals, expr)));
  };
  std::optional<std::string> next = applyAmountKey(expr, fresh, key, termFull);
  if (!next) return false;
  expr = std::move(*next);
  fresh = false;
  return true;
}

void AmountInput::equals() {
  // The value is rounded to minor units here, so "10/3" with 2 decimals goes on as 333 units and
  // the rest of the fraction is lost.
  expr = compactAmountUnits(units(), currency);
  fresh = true;
}

std::int64_t AmountInput::units() const { return evalAmountUnits(expr, currency); }

std::string AmountInput::text() const { return formatComposeAmount(units(), currency); }

bool AmountInput::hasFormula() const { return !isPlainAmountExpr(expr); }

std::string AmountInput::formula() const { return amountFormulaDisplay(expr); }

}  // namespace voma
