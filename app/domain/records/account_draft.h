#pragma once
// Small records that carry accounts between the create-book wizard, the account
// editor and the ledger view.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/merchant.h"

namespace voma {

// An account the create-book wizard will create.
struct AccountDraft {
  AccountType type = AccountType::cash;
  std::string name;
  std::string icon;
  std::string currency;
  std::int64_t openingCents = 0;
  std::optional<Merchant> merchant;  // of a platform, liability or receivable account
  bool followsBook = false;          // the currency follows the wizard's base currency

  // The draft as it is created: a draft that follows the book takes the base
  // currency chosen at the end and stops following.
  AccountDraft settledFor(const std::string& baseCurrency) const;
  bool operator==(const AccountDraft&) const = default;
};

// What the account editor works on when it edits wizard drafts instead of accounts.
struct AccountDraftOptions {
  std::string currency;               // the wizard's base currency
  std::vector<AccountDraft> drafts;   // a duplicate name among these is refused
  std::optional<AccountDraft> existing;  // the draft being edited
};

// Whether another draft than the one at `editedIndex` (none for a new draft) has
// this type and trimmed name and, for an account of a merchant, that merchant.
bool draftNameTaken(const std::vector<AccountDraft>& drafts, std::optional<std::size_t> editedIndex, AccountType type,
                    const std::string& name, const std::optional<std::string>& merchantId);

// The first line of an account's ledger.
struct AccountOpeningRow {
  std::int64_t cents = 0;
  std::string currency;
  bool operator==(const AccountOpeningRow&) const = default;
};

AccountOpeningRow resolveAccountOpening(const Account& account);

}  // namespace voma
