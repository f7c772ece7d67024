/*
 * Builds the text an entry is searched by. The category, account titles, member label and amount
 * are joined once, and that text is appended to each non-blank line of the note, so one line can
 * match words from both.
 */
#include "domain/ledger/ledger_search.h"

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {

// Trailing zeros are dropped down to two digits: with three decimals, 1234500 becomes "1234.50"
// and 1234567 stays "1234.567".
std::string plainAmountText(std::int64_t units, int decimals) {
  const bool negative = units < 0;
  // Negating as unsigned keeps the lowest 64-bit value from overflowing.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / scale);
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::vector<std::string> searchLinesOf(const Tx& tx, const LedgerFacts& facts) {
  std::string factsText;
  const auto add = [&](const std::string& fact) {
    if (fact.empty()) return;
    if (!factsText.empty()) factsText += ' ';
    factsText += fact;
  };
  if (const Category* category = facts.category(tx.categoryId)) add(category->name);
  if (const Account* account = facts.account(tx.accountId)) add(facts.accountTitle(*account));
  if (tx.toAccountId) {
    if (const Account* target = facts.account(tx.toAccountId)) add(facts.accountTitle(*target));
  }
  if (!tx.memberId.empty()) add(facts.memberLabel(tx.memberId));
  const std::int64_t magnitude = tx.amountCents < 0 ? -tx.amountCents : tx.amountCents;
  add(plainAmountText(magnitude, currencyDecimals(tx.currency)));

  std::vector<std::string> lines;
  std::size_t begin = 0;
  // An empty note passes once and adds nothing; begin moves past the end after the last line,
  // which ends the loop.
  while (begin <= tx.note.size()) {
    std::size_t end = tx.note.find('\n', begin);
    if (end == std::string::npos) end = tx.note.size();
    std::string line = tx.note.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view trimmed = trimWhiteSpace(line);
    if (!trimmed.empty()) lines.push_back(std::string(trimmed) + " " + factsText);
    begin = end + 1;
  }
  // An entry without a usable note can still be found by its facts.
  if (lines.empty()) lines.push_back(factsText);
  return lines;
}

}  // namespace voma
