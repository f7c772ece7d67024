#pragma once
// The ledger's record look-ups over the application state, each answer kept for
// the life of one rebuild: the state's own look-ups scan lists, and a rebuild
// asks about every listed entry.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "domain/ledger/ledger_facts.h"

namespace voma {

class AppState;

class StateLedgerFacts : public LedgerFacts {
 public:
  explicit StateLedgerFacts(const AppState& state);
  ~StateLedgerFacts() override;

  const Category* category(const std::optional<std::string>& id) const override;
  const Account* account(const std::optional<std::string>& id) const override;
  std::string accountTitle(const Account& account) const override;
  std::string memberLabel(const std::string& memberId) const override;
  const Merchant* merchant(const std::string& id) const override;
  const BookDoc* doc(const std::optional<std::string>& id) const override;

 private:
  const AppState& state_;
  mutable std::unordered_map<std::string, std::optional<Category>> categories_;
  mutable std::unordered_map<std::string, std::optional<Account>> accounts_;
  mutable std::unordered_map<std::string, std::string> titles_;
  mutable std::unordered_map<std::string, std::string> labels_;
  mutable std::unordered_map<std::string, std::optional<Merchant>> merchants_;
  mutable std::unordered_map<std::string, std::optional<BookDoc>> docs_;
};

// Every name an entry's searched lines are made of (categories, the titles of the
// accounts the member sees, member labels) in one text: while it stays the same,
// an unchanged entry's searched lines stay the same too.
std::string ledgerSearchFactsKey(const AppState& state);

}  // namespace voma
