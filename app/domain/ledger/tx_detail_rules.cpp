/*
 * Decides what an entry's detail page shows, without drawing anything. detailAccountLines builds a
 * paying line for every entry and a receiving line for transfers, then orders the two by the
 * ledger the page was opened from. categoryPath and noteGrid stand apart from it: one names a
 * category with its parent, the other splits a note into a table or reports that it is none.
 */
#include "domain/ledger/tx_detail_rules.h"

#include <algorithm>

namespace voma {
namespace {

constexpr std::int64_t kMissingColor = 0xff6b6560;

// A missing, empty or unknown id gives the wallet icon and an empty title; an unknown id is still
// kept in accountId.
DetailAccountLine lineFor(const std::optional<std::string>& id, const LedgerFacts& facts) {
  DetailAccountLine line;
  line.accountId = id.value_or("");
  const Account* account = id && !id->empty() ? facts.account(id) : nullptr;
  line.iconKey = account ? account->icon : "wallet";
  line.iconColor = account ? account->color : kMissingColor;
  if (account) line.title = facts.accountTitle(*account);
  return line;
}

}  // namespace

std::vector<DetailAccountLine> detailAccountLines(const Tx& tx, const std::optional<std::string>& openedFrom,
                                                  bool canLocate, const LedgerFacts& facts) {
  const bool transfer = tx.type == TxType::transfer;
  const std::int64_t signedAmount = tx.type == TxType::expense ? -tx.amountCents : tx.amountCents;
  // A transfer from an account to itself is left out, since its one account is both sides and has
  // no separate receiving view.
  const bool receivingView = transfer && openedFrom && tx.toAccountId == *openedFrom &&
                             *openedFrom != tx.accountId && !tx.hiddenCounterparty;

  DetailAccountLine paying = lineFor(tx.accountId, facts);
  if (!receivingView) paying.amount = signedAmount;
  paying.currency = tx.currency;
  paying.signedAmount = !transfer;
  paying.tappable = canLocate && !tx.accountId.empty();
  if (!transfer) return {paying};

  const Account* target =
      !tx.hiddenCounterparty && tx.toAccountId && !tx.toAccountId->empty() ? facts.account(tx.toAccountId) : nullptr;
  // A hidden counterparty is passed on as no id at all, so the line carries neither its id, its
  // icon nor its colour.
  DetailAccountLine receiving = lineFor(tx.hiddenCounterparty ? std::nullopt : tx.toAccountId, facts);
  receiving.hidden = tx.hiddenCounterparty || !target || receiving.title.empty();
  if (receiving.hidden) receiving.title.clear();
  receiving.currency = target ? target->currency : tx.currency;
  if (receivingView) {
    receiving.amount = tx.toAmountCents.value_or(tx.amountCents);
  } else if (tx.toAmountCents &&
             (!target || target->currency != tx.currency || *tx.toAmountCents != tx.amountCents)) {
    // The received amount shows only when it tells something new: 700 CNY arriving as 100 USD
    // does, 500 arriving as 500 in the same currency does not.
    receiving.amount = tx.toAmountCents;
  }
  receiving.tappable = canLocate && !tx.hiddenCounterparty && tx.toAccountId && !tx.toAccountId->empty();
  if (receivingView) return {receiving, paying};
  return {paying, receiving};
}

// Only one level is climbed; a parent's own parent is not looked up.
std::string categoryPath(const Category* category, const LedgerFacts& facts) {
  if (!category) return {};
  if (!category->parentId || category->parentId->empty()) return category->name;
  const Category* parent = facts.category(category->parentId);
  if (parent && !parent->name.empty()) return parent->name + "-" + category->name;
  return category->name;
}

std::optional<std::vector<std::vector<std::string>>> noteGrid(const std::string& note) {
  if (note.find('\t') == std::string::npos) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = note.find('\n', begin);
    std::string line = note.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Only a carriage return right before a line break is dropped; one at the very end of the note
    // stays in its cell.
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  std::size_t columns = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    columns = std::max(columns, cells.size());
    rows.push_back(std::move(cells));
  }
  if (columns < 2) return std::nullopt;
  // Short rows are filled with empty cells, so a caller can index every column in every row.
  for (auto& row : rows) row.resize(columns);
  return rows;
}

}  // namespace voma
