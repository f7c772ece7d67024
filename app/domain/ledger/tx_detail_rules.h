#pragma once
// The rules of an entry's detail page: which account lines it shows in which
// order with which amounts, the category path, and when a note reads as a table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/ledger/ledger_facts.h"
#include "domain/records/tx.h"

namespace voma {

struct DetailAccountLine {
  std::string accountId;  // empty when the account is unknown
  std::string iconKey;
  std::int64_t iconColor = 0;
  std::string title;  // empty: the caller writes its fallback
  bool hidden = false;  // the receiving side the member may not see
  std::optional<std::int64_t> amount;
  std::string currency;
  bool signedAmount = false;
  bool tappable = false;  // given a locate action
};

// openedFrom is the account whose ledger opened the page, none elsewhere.
std::vector<DetailAccountLine> detailAccountLines(const Tx& tx, const std::optional<std::string>& openedFrom,
                                                  bool canLocate, const LedgerFacts& facts);

// "Parent-Child" when the parent exists with a name, else the category's own name.
std::string categoryPath(const Category* category, const LedgerFacts& facts);

// The note as rows of cells when it holds tabs and at least two columns; every
// row padded to the widest.
std::optional<std::vector<std::vector<std::string>>> noteGrid(const std::string& note);

}  // namespace voma
