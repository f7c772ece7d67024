#pragma once
// An account of a book: where money is kept, owed or invested.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

enum class AccountType { cash, credit, debit, invest, virtual_, platform, liability, receivable };
inline constexpr std::array<std::string_view, 8> kAccountTypeNames{
    "cash", "credit", "debit", "invest", "virtual", "platform", "liability", "receivable"};
std::string_view accountTypeName(AccountType type);
// Accounts of these types belong to a merchant or customer and are listed under it.
bool usesMerchant(AccountType type);
// The account type of a JSON text; the older "fund" and "stock" are investments,
// anything unknown (or nothing) is cash.
AccountType accountTypeFromText(const std::optional<std::string>& text);

inline constexpr std::int64_t kDefaultAccountColor = 0xffc8924a;

struct AccountChanges {
  std::optional<std::string> name;
  std::optional<std::string> currency;
  std::optional<std::string> icon;
  std::optional<bool> hidden;
  std::optional<std::int64_t> openingCents;
  std::optional<std::int64_t> changedAt;
};

struct Account {
  std::string id;
  std::string bookId;
  std::string name;
  std::string currency = "CNY";
  std::string icon = "coins";
  std::int64_t color = kDefaultAccountColor;  // ARGB
  std::int64_t openingCents = 0;
  AccountType type = AccountType::cash;
  std::optional<std::string> merchantId;
  bool hidden = false;  // left out of pick lists
  std::int64_t at = 0;  // sync stamp

  static Account fromJson(const Json& obj);
  Json toJson() const;
  // Type, colour and merchant are kept: an account of another kind is a new record.
  Account copyWith(const AccountChanges& changes) const;
  bool operator==(const Account&) const = default;
};

}  // namespace voma
