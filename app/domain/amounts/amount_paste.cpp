/*
 * Both paste entry points run the same first two stages: clean maps look-alike characters to ASCII
 * and strips currency marks, then peelSign drops a sign or parentheses around a single number.
 * What is left either holds an operator and is handled as a formula, or goes to normalizeNumber,
 * which works out which mark groups digits and which one starts the fraction. Each stage returns
 * nothing as soon as the text does not fit, so a paste is refused whole and never half read. The
 * stages rely on that order, because the number code expects only digits, blanks, points and
 * commas. fitAmountExpr stands apart and only shortens fractions.
 */
#include "domain/amounts/amount_paste.h"

#include <algorithm>
#include <vector>

#include "domain/amounts/amount_expr.h"
#include "domain/common/utf8.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

using Text = std::u32string;
using TextView = std::u32string_view;

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isOp(char32_t c) { return c < 0x80 && isAmountOpChar(static_cast<char>(c)); }
bool isArithmetic(char32_t c) { return c == U'+' || c == U'-' || c == U'*' || c == U'/'; }

// Encodes the single character so that the UTF-8 white space rules shared with other code apply
// here too; the match has to cover all of its bytes.
bool isWhite(char32_t c) {
  const std::string encoded = encodeUtf8(TextView(&c, 1));
  return whiteSpaceLengthAt(encoded, 0) == encoded.size();
}

bool hasDigit(TextView text) { return std::any_of(text.begin(), text.end(), isDigit); }
bool hasOp(TextView text) { return std::any_of(text.begin(), text.end(), isOp); }
bool hasArithmetic(TextView text) { return std::any_of(text.begin(), text.end(), isArithmetic); }
bool allDigits(TextView text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

TextView trim(TextView text) {
  while (!text.empty() && isWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhite(text.back())) text.remove_suffix(1);
  return text;
}

// Text known to hold only ASCII digits and marks.
std::string ascii(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Folds full-width digits and Chinese or typographic marks to ASCII one for one, so the text keeps
// its length. For example U+FF15 becomes U'0' + 5, which is "5", and an en dash, em dash or minus
// sign becomes "-".
char32_t mapChar(char32_t c) {
  if (c >= 0xFF10 && c <= 0xFF19) return U'0' + (c - 0xFF10);
  switch (c) {
    case U'\uFF0C': return U',';
    case U'\uFF0E': case U'\u3002': return U'.';
    case U'\u00D7': case U'\uFF0A': return U'*';
    case U'\u00F7': case U'\uFF0F': return U'/';
    case U'\u2212': case U'\u2013': case U'\u2014': case U'\uFF0D': return U'-';
    case U'\uFF0B': return U'+';
    case U'\uFF08': return U'(';
    case U'\uFF09': return U')';
    default: return c;
  }
}

// The search resumes at the place of the erasure, not after it. The word must not be empty, since
// an empty one would match forever.
void eraseAll(Text& text, TextView word) {
  std::size_t at = 0;
  while ((at = text.find(word, at)) != Text::npos) text.erase(at, word.size());
}

// Only the text is folded to upper case, so code has to be given in upper-case ASCII.
bool matchesIgnoringCase(TextView text, std::size_t at, std::string_view code) {
  if (at + code.size() > text.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char32_t c = text[at + i];
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
    if (c != static_cast<char32_t>(code[i])) return false;
  }
  return true;
}

// Deletes a currency code where neither neighbour is a Latin letter, so "USDT" stays.
Text eraseCode(TextView text, std::string_view code) {
  Text out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Neighbours are read from the input and not from the shortened output, so an earlier deletion
    // cannot make a code look free. In "100USD" the digit before the code does not count as a
    // letter, and the code goes.
    const bool freeBefore = i == 0 || !isLatinLetter(text[i - 1]);
    const std::size_t end = i + code.size();
    const bool freeAfter = end >= text.size() || !isLatinLetter(text[end]);
    if (freeBefore && freeAfter && matchesIgnoringCase(text, i, code)) {
      i = end;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

bool isSpecialSpace(char32_t c) {
  return c == 0xA0 || c == 0x202F || c == 0x2007 || c == 0x2009 || c == 0x200A || c == 0x205F ||
         c == 0x3000;
}

// Deletes white space directly before and after each of + - * / ( ).
Text tightenOps(TextView text) {
  Text out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isWhite(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && isWhite(text[i])) ++i;
    const bool opBefore = start > 0 && isOp(text[start - 1]);
    const bool opAfter = i < text.size() && isOp(text[i]);
    // A blank run that touches no operator is kept as it is, because it may separate thousands: "1
    // 200 + 50" becomes "1 200+50", and joinGroups decides about the blank that remains.
    if (!opBefore && !opAfter) out.append(text.substr(start, i - start));
  }
  return out;
}

// A compact text over digits, blanks, ".", "," and + - * / ( ), or nothing.
std::optional<Text> clean(std::string_view pasted) {
  const Text decoded = decodeUtf8(pasted);
  Text text(trim(decoded));
  if (text.empty()) return std::nullopt;
  // Mapping comes before every test below, since the digit, operator and mark checks know only the
  // ASCII forms.
  std::transform(text.begin(), text.end(), text.begin(), mapChar);
  std::erase_if(text, [](char32_t c) {
    return c == U'¥' || c == U'￥' || c == U'$' || c == U'€' || c == U'£' || c == U'₽' || c == U'₿' ||
           c == U'Ξ';
  });
  // Whole currency names must go before the single characters below. If U'元' were erased first,
  // "美元" would leave "美" behind and the paste would be refused as foreign.
  for (TextView name : {U"人民币", U"美元", U"欧元", U"卢布"}) eraseAll(text, name);
  for (std::string_view code : {"CNY", "RMB", "USD", "EUR", "RUB", "BTC", "ETH"}) text = eraseCode(text, code);
  std::erase_if(text, [](char32_t c) { return c == U'元' || c == U'圆' || c == U'块'; });
  // Apostrophes used as thousands marks become blanks, so "1'234.50" turns into "1 234.50" and
  // takes the same path as blank-grouped numbers.
  std::replace_if(text.begin(), text.end(), [](char32_t c) { return c == U'\'' || c == U'\u2019'; }, U' ');
  std::replace_if(text.begin(), text.end(), isSpecialSpace, U' ');
  text = Text(trim(text));
  if (text.empty() || !hasDigit(text)) return std::nullopt;
  // One unexpected character refuses the whole paste; digits are not picked out of surrounding
  // words. This is also where "USDT 100" ends, as eraseCode leaves its letters in place.
  const bool foreign = std::any_of(text.begin(), text.end(), [](char32_t c) {
    return !(isDigit(c) || isWhite(c) || c == U'.' || c == U',' || isOp(c));
  });
  if (foreign) return std::nullopt;
  text = Text(trim(tightenOps(text)));
  if (text.empty() || !hasDigit(text)) return std::nullopt;
  return text;
}

// Whether the first "(" closes only at the last character.
bool wrapsAll(TextView text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'(') {
      ++depth;
    } else if (text[i] == U')') {
      // A close at depth 1 before the last character means the first parenthesis ends early. In
      // "(1)+(2)" that happens at index 2, so the outer characters are not a pair and must not be
      // peeled.
      if (depth == 1 && i + 1 != text.size()) return false;
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// Drops a leading sign and accounting parentheses around a single number.
std::optional<Text> peelSign(Text text) {
  // Sign and parentheses can be nested, so up to four layers are removed: "-(5)" becomes "(5)" and
  // then "5". Peeling stops once the remainder holds arithmetic, because dropping the sign of
  // "-5+3" would change its value.
  for (int pass = 0; pass < 4; ++pass) {
    if (text.size() >= 2 && text.front() == U'(' && text.back() == U')' && wrapsAll(text)) {
      const TextView inside = trim(TextView(text).substr(1, text.size() - 2));
      if (hasArithmetic(inside)) break;
      text = Text(inside);
    } else if (!text.empty() && (text.front() == U'-' || text.front() == U'+')) {
      const TextView rest = TextView(text).substr(1);
      if (hasArithmetic(rest)) break;
      text = Text(trim(rest));
    } else {
      break;
    }
  }
  if (text.empty() || !hasDigit(text)) return std::nullopt;
  return text;
}

// Joins blank-grouped thousands ("1 234 567,89"); any other blank is refused.
std::optional<Text> joinGroups(TextView text) {
  std::vector<TextView> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isWhite(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isWhite(text[i])) ++i;
    if (i > start) items.push_back(text.substr(start, i - start));
  }
  if (items.size() <= 1) return Text(text);
  if (!allDigits(items.front())) return std::nullopt;
  // Groups between the first and the last must be exactly three digits. The first may have any
  // length, and the last may carry a mark and a fraction after its three digits, so "12 34" is
  // refused while "1 234,5" gives "1234,5".
  for (std::size_t p = 1; p + 1 < items.size(); ++p) {
    if (items[p].size() != 3 || !allDigits(items[p])) return std::nullopt;
  }
  const TextView last = items.back();
  if (last.size() < 3 || !allDigits(last.substr(0, 3))) return std::nullopt;
  if (last.size() > 3) {
    const bool mark = last[3] == U'.' || last[3] == U',';
    if (!mark || !allDigits(last.substr(4))) return std::nullopt;
  }
  Text joined;
  for (TextView item : items) joined.append(item);
  return joined;
}

// Digits grouped by mark: one to three digits, then groups of exactly three.
bool grouped(TextView text, char32_t mark) {
  if (text.empty() || text.front() == mark || text.back() == mark) return false;
  std::size_t start = 0;
  bool first = true;
  // The last group ends at text.size(), which moves start one past the end and stops the loop. For
  // "1,234" start takes the values 0, 2 and 6. A first group of four or more digits fails, so
  // "1234,567" is not grouped.
  while (start <= text.size()) {
    std::size_t end = text.find(mark, start);
    if (end == TextView::npos) end = text.size();
    const TextView group = text.substr(start, end - start);
    if (!allDigits(group)) return false;
    if (first ? group.size() > 3 : group.size() != 3) return false;
    first = false;
    start = end + 1;
  }
  return true;
}

Text withoutChar(TextView text, char32_t c) {
  Text out(text);
  std::erase(out, c);
  return out;
}

// One pasted number with grouping marks and a decimal point or comma, as plain
// digits with at most `limit` fraction digits, or nothing.
std::optional<std::string> normalizeNumber(TextView input, int limit) {
  const auto joined = joinGroups(input);
  if (!joined) return std::nullopt;
  const TextView text = *joined;
  const auto dots = std::count(text.begin(), text.end(), U'.');
  const auto commas = std::count(text.begin(), text.end(), U',');
  Text whole;
  Text fraction;
  if (dots > 0 && commas > 0) {
    const std::size_t lastDot = text.rfind(U'.');
    const std::size_t lastComma = text.rfind(U',');
    const std::size_t mark = std::max(lastDot, lastComma);
    // With both marks present the later one starts the fraction and the other must group. In
    // "1.234,56" the comma at index 5 wins, "1.234" passes as grouped by points, and the result is
    // "1234.56".
    const char32_t grouping = mark == lastDot ? U',' : U'.';
    const TextView before = text.substr(0, mark);
    const TextView after = text.substr(mark + 1);
    if (!grouped(before, grouping) || !allDigits(after)) return std::nullopt;
    whole = withoutChar(before, grouping);
    fraction = Text(after);
  } else if (commas >= 2) {
    if (!grouped(text, U',')) return std::nullopt;
    whole = withoutChar(text, U',');
  } else if (dots >= 2) {
    return std::nullopt;  // grouped by points only: not read
  } else if (dots + commas == 1) {
    const std::size_t mark = text.find_first_of(U".,");
    const TextView before = text.substr(0, mark);
    const TextView after = text.substr(mark + 1);
    if (!allDigits(after)) return std::nullopt;
    if (before.empty()) {
      whole = U"0";
      fraction = Text(after);
    } else if (!allDigits(before)) {
      return std::nullopt;
    } else if (text[mark] == U',' && after.size() == 3) {
      whole = Text(before) + Text(after);
    } else {
      whole = Text(before);
      fraction = Text(after);
    }
  } else {
    if (!allDigits(text)) return std::nullopt;
    whole = Text(text);
  }
  // Extra fraction digits are cut, not rounded, and a negative limit counts as 0.
  fraction.resize(std::min(fraction.size(), static_cast<std::size_t>(std::max(0, limit))));
  const std::size_t significant = whole.find_first_not_of(U'0');
  whole.erase(0, significant == Text::npos ? whole.size() : significant);
  if (whole.empty()) whole = U"0";
  // The length is checked after leading zeros are gone, so "0000000000012" counts as two digits. A
  // limit of 8 allows seven whole digits, any other limit ten.
  if (whole.size() > (limit == 8 ? 7u : 10u)) return std::nullopt;
  std::string result = ascii(whole);
  if (!fraction.empty()) result += "." + ascii(fraction);
  return result;
}

// A formula whose numbers are normalised one by one; operators are kept as pasted.
std::optional<std::string> normalizeFormula(TextView text, int limit) {
  // A sign that peelSign had to leave, as in "-5+3", makes the formula unreadable here.
  if (text.empty() || !(text.front() == U'(' || text.front() == U'.' || isDigit(text.front()))) {
    return std::nullopt;
  }
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isOp(text[i])) {
      out.push_back(static_cast<char>(text[i++]));
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !isOp(text[i])) ++i;
    const TextView run = trim(text.substr(start, i - start));
    if (run.empty()) continue;
    const auto number = normalizeNumber(run, limit);
    // One unreadable number refuses the whole formula. When all can be read, "1,200+50" becomes
    // "1200+50".
    if (!number) return std::nullopt;
    out += *number;
  }
  const bool digit = std::any_of(out.begin(), out.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The result must still be a formula with a digit in it; text that counts as a plain amount is
  // refused.
  if (isPlainAmountExpr(out) || !digit) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> normalizeAmountPaste(std::string_view pasted, int decimals) {
  const auto cleaned = clean(pasted);
  if (!cleaned) return std::nullopt;
  const auto peeled = peelSign(*cleaned);
  if (!peeled) return std::nullopt;
  if (hasOp(*peeled)) return normalizeFormula(*peeled, amountTermFracLimit(decimals, "+"));
  return normalizeNumber(*peeled, decimals);
}

// Differs from amounts once an operator remains: "-5+3" is returned here but refused by
// normalizeAmountPaste. For plain numbers fractionDigits also selects the cap on whole digits, so
// passing 8 lowers it to seven.
std::optional<std::string> prepareRatePaste(std::string_view pasted, int fractionDigits) {
  const auto cleaned = clean(pasted);
  if (!cleaned) return std::nullopt;
  const auto peeled = peelSign(*cleaned);
  if (!peeled) return std::nullopt;
  // A formula is kept as it stands after cleaning and peeling; its numbers are
  // not normalised.
  if (hasOp(*peeled)) return encodeUtf8(*peeled);
  return normalizeNumber(*peeled, fractionDigits);
}

std::string fitAmountExpr(std::string_view expr, int decimals) {
  if (!isPlainAmountExpr(expr)) return std::string(expr);
  const std::size_t keep = static_cast<std::size_t>(std::max(0, decimals));
  std::string out;
  std::size_t i = 0;
  while (i < expr.size()) {
    const char c = expr[i++];
    out.push_back(c);
    if (c != '.') continue;
    std::size_t digits = 0;
    while (i < expr.size() && expr[i] >= '0' && expr[i] <= '9') {
      // The counter also runs over dropped digits, so everything past keep is skipped up to the
      // next non-digit: "12.3456" with 2 decimals gives "12.34".
      if (digits++ < keep) out.push_back(expr[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace voma
