#pragma once
// The icon and colour an account of each type gets unless it is given its own;
// the type list, the account forms and the state's new accounts use the same.
#include <array>
#include <cstdint>
#include <string_view>

#include "domain/records/account.h"

namespace voma {

struct AccountLook {
  std::string_view icon;
  std::int64_t color = 0;  // ARGB
};

AccountLook accountTypeLook(AccountType type);

// Every account type in the order lists show them.
inline constexpr std::array<AccountType, 8> kAccountTypesInOrder{
    AccountType::cash,     AccountType::credit,   AccountType::debit,     AccountType::invest,
    AccountType::virtual_, AccountType::platform, AccountType::liability, AccountType::receivable};

}  // namespace voma
