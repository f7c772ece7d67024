/*
 * Fixes the currency of wizard drafts and finds name clashes among them; a clash needs the same
 * type and trimmed name, and the same merchant where the type uses one.
 */
#include "domain/records/account_draft.h"

#include "domain/common/white_space.h"

namespace voma {

AccountDraft AccountDraft::settledFor(const std::string& baseCurrency) const {
  if (!followsBook) return *this;
  AccountDraft settled = *this;
  settled.currency = baseCurrency;
  settled.followsBook = false;
  return settled;
}

bool draftNameTaken(const std::vector<AccountDraft>& drafts, std::optional<std::size_t> editedIndex, AccountType type,
                    const std::string& name, const std::optional<std::string>& merchantId) {
  const std::string_view wanted = trimWhiteSpace(name);
  for (std::size_t i = 0; i < drafts.size(); ++i) {
    const AccountDraft& draft = drafts[i];
    // An empty editedIndex equals no index, so a new draft is compared with all.
    if (i == editedIndex || draft.type != type || trimWhiteSpace(draft.name) != wanted) continue;
    if (!usesMerchant(type)) return true;
    const std::optional<std::string> draftMerchant = draft.merchant ? std::optional(draft.merchant->id) : std::nullopt;
    // Two missing merchants are equal and clash too.
    if (draftMerchant == merchantId) return true;
  }
  return false;
}

AccountOpeningRow resolveAccountOpening(const Account& account) { return {account.openingCents, account.currency}; }

}  // namespace voma
