#pragma once
// How an account is named in lists and change records: its merchant's name in
// front when its kind has one, the currency after when asked.
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/merchant.h"

namespace voma {

std::string accountTitle(const Account& account, const std::vector<Merchant>& merchants, bool withCurrency = true);

}  // namespace voma
