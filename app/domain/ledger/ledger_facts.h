#pragma once
// What the ledger's grouping and search read about the records an entry names.
// Look-ups answer none for what is missing or hidden from this device's member;
// implementations keep them cheap, since they run for every listed entry.
#include <optional>
#include <string>

#include "domain/access/book_doc.h"
#include "domain/records/account.h"
#include "domain/records/category.h"
#include "domain/records/merchant.h"

namespace voma {

class LedgerFacts {
 public:
  virtual ~LedgerFacts() = default;
  virtual const Category* category(const std::optional<std::string>& id) const = 0;
  // Only accounts the member's rights cover.
  virtual const Account* account(const std::optional<std::string>& id) const = 0;
  // The account's title with its currency in brackets.
  virtual std::string accountTitle(const Account& account) const = 0;
  // Empty for an unknown member or one without a label.
  virtual std::string memberLabel(const std::string& memberId) const = 0;
  // The first merchant of the loaded books with the id.
  virtual const Merchant* merchant(const std::string& id) const = 0;
  virtual const BookDoc* doc(const std::optional<std::string>& id) const = 0;
};

// The block titles the grouping writes, in the active language.
struct LedgerTexts {
  std::string transfer = "Transfer";
  std::string accounts = "Accounts";
  std::string ungrouped = "Ungrouped";
  std::string expense = "Expense";
  std::string income = "Income";
  std::string reimburse = "Reimburse";
  std::string advance = "Advance";
  std::string payment = "Payment";
  std::string collect = "Collect";
};

}  // namespace voma
