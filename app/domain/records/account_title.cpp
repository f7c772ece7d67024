/*
 * Builds an account's display title, such as "Shop·Main(CNY)", looking the merchant up by id.
 */
#include "domain/records/account_title.h"

#include "domain/common/white_space.h"

namespace voma {

std::string accountTitle(const Account& account, const std::vector<Merchant>& merchants, bool withCurrency) {
  std::string title = account.name;
  if (usesMerchant(account.type) && account.merchantId) {
    for (const Merchant& each : merchants) {
      if (each.id != *account.merchantId) continue;
      const std::string merchantName(trimWhiteSpace(each.name));
      // A blank merchant name, or an id not in the list, leaves the account name alone.
      if (!merchantName.empty()) title = merchantName + "·" + account.name;
      break;
    }
  }
  if (withCurrency) title += "(" + account.currency + ")";
  return title;
}

}  // namespace voma
