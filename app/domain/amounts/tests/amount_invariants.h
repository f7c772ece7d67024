#pragma once
// What must hold for any input of the amount code, whatever bytes it is given:
// shared by the fuzz harness and the test that replays the stored nasty inputs.
// Each check returns a description of the first broken rule, or "" when all hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_input.h"
#include "domain/amounts/amount_paste.h"
#include "domain/amounts/amount_text.h"
#include "domain/amounts/compose_last.h"
#include "domain/money/currencies.h"
#include "domain/amounts/fee_pct_memory.h"
#include "domain/common/json.h"

namespace voma::amount_invariants {

inline bool inAlphabet(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || isAmountOpChar(c))) return false;
  }
  return true;
}

inline bool hasDigit(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

// Every number of the text has at most one point and fits the digit limits.
inline bool numbersFit(std::string_view text, std::size_t wholeLimit, std::size_t fractionLimit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !isAmountOpChar(text[end])) ++end;
    std::string_view run = text.substr(start, end - start);
    const auto point = run.find('.');
    std::string_view whole = run.substr(0, point);
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    if (whole.size() > wholeLimit) return false;
    if (point != std::string_view::npos) {
      const auto fraction = run.substr(point + 1);
      if (fraction.size() > fractionLimit || fraction.find('.') != std::string_view::npos) return false;
    }
    start = end + 1;
  }
  return true;
}

inline std::size_t wholeLimit(int decimals) { return decimals == 8 ? 7 : 10; }

inline std::string checkEvaluation(std::string_view text) {
  (void)AmountExprParser(text).parse();
  for (int decimals : {2, 8}) {
    const std::int64_t units = evalAmountUnits(text, decimals);
    if (units < 0 || units > amountMaxUnits(decimals)) return "evaluation out of range";
  }
  return {};
}

inline std::string checkPaste(std::string_view text) {
  for (int decimals : {2, 8}) {
    const auto pasted = normalizeAmountPaste(text, decimals);
    if (!pasted) continue;
    if (pasted->empty() || !inAlphabet(*pasted) || !hasDigit(*pasted)) return "paste result outside the alphabet";
    const auto fraction = static_cast<std::size_t>(amountTermFracLimit(decimals, *pasted));
    if (!numbersFit(*pasted, wholeLimit(decimals), fraction)) return "pasted number beyond the typing limits";
    if (isPlainAmountExpr(*pasted) && normalizeAmountPaste(*pasted, decimals) != pasted) {
      return "a pasted plain amount does not paste as itself";
    }
    const std::string fitted = fitAmountExpr(*pasted, decimals);
    if (fitted.size() > pasted->size()) return "fitting made the text longer";
    if (std::string err = checkEvaluation(*pasted); !err.empty()) return err;
  }
  const auto rate = prepareRatePaste(text);
  if (rate && (rate->empty() || !hasDigit(*rate))) return "rate paste without a digit";
  return {};
}

// Types the text one character at a time, with "b" as back and "=" as equals.
// Every key re-checks the whole text, so only the first keys are typed: far
// more than the typing limits let a real amount hold.
inline std::string checkTyping(std::string_view text, std::optional<std::string> currency) {
  const int decimals = currencyDecimals(currency);
  constexpr std::size_t kMaxKeys = 1000;
  AmountInput input{"", currency, false};
  for (std::size_t i = 0; i < text.size() && i < kMaxKeys; ++i) {
    const char c = text[i];
    if (c == '=') {
      const std::int64_t before = input.units();
      input.equals();
      if (input.units() != before) return "equals changed the value";
      continue;
    }
    const std::string key = c == 'b' ? "back" : std::string(1, c);
    const std::string before = input.expr;
    if (!input.pushKey(key) && input.expr != before) return "a refused key changed the text";
    const std::string& expr = input.expr;
    if (!inAlphabet(expr)) return "typed text outside the alphabet";
    if (!expr.empty() && !((expr[0] >= '0' && expr[0] <= '9') || expr[0] == '(')) return "typed text starts badly";
    const auto opens = std::count(expr.begin(), expr.end(), '(');
    if (std::count(expr.begin(), expr.end(), ')') > opens) return "more ) than ( typed";
    if (!numbersFit(expr, wholeLimit(decimals), static_cast<std::size_t>(decimals == 8 ? 8 : 6))) {
      return "typed number beyond the typing limits";
    }
    const std::int64_t units = input.units();
    if (units < 0 || units > amountMaxUnits(decimals)) return "typed amount out of range";
  }
  return {};
}

inline std::string checkMemory(std::string_view text) {
  if (auto last = readComposeLast(text, "b")) {
    last->corp = last->corp && last->doc == BookDocKind::payment;  // stored only for a payment
    if (readComposeLast(writeComposeLast(text, "b", *last), "b") != last) return "entry memory does not round-trip";
  }
  (void)readFeePctMemory(text, "b");
  const std::string written = writeFeePctMemory(text, "b", 1.5, 0);
  if (!Json::parse(written, nullptr, false).is_object()) return "fee memory written unreadable";
  return {};
}

inline std::string checkAll(std::string_view text) {
  for (const std::string& err : {checkEvaluation(text), checkPaste(text), checkTyping(text, std::nullopt),
                                 checkTyping(text, "BTC"), checkMemory(text)}) {
    if (!err.empty()) return err;
  }
  return {};
}

}  // namespace voma::amount_invariants
