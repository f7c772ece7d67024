#pragma once
// The accounts page's body as the page draws it: the accounts that pass the
// search, by type in the types' order; the merchant types by merchant group, each
// group in the order its first account stands, with the group's sum.
#include <QVariantList>
#include <map>
#include <string>
#include <vector>

#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/merchant.h"

namespace voma {

class AppLocalizations;

struct AccountSectionInputs {
  const std::vector<Account>& accounts;  // listed, in stored order
  const std::vector<Merchant>& merchants;
  const std::map<std::string, std::int64_t>& balances;
  const std::string& baseCurrency;
  const BookFx& fx;
  bool seesBalance = false;
  std::string query;  // trimmed; empty keeps every account
};

// Accounts whose name matches the query, or whose merchant's name does.
std::vector<Account> accountsMatching(const std::vector<Account>& accounts, const std::vector<Merchant>& merchants,
                                      const std::string& query);

QVariantList accountSections(const AccountSectionInputs& in, const AppLocalizations& texts);

}  // namespace voma
