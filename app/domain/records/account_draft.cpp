#include "domain/records/account_draft.h"

namespace voma {

AccountDraft AccountDraft::settledFor(const std::string& baseCurrency) const {
  if (!followsBook) return *this;
  AccountDraft settled = *this;
  settled.currency = baseCurrency;
  settled.followsBook = false;
  return settled;
}

AccountOpeningRow resolveAccountOpening(const Account& account) { return {account.openingCents, account.currency}; }

}  // namespace voma
