/*
 * Builds the flat list of rows for the currency picker from three code lists gathered in turn:
 * popular, remaining world and, on request, crypto currencies. Each list is filtered by the search
 * text first, and addGroup then turns a list into gap, header and tile rows. A search that is not
 * blank merges the three lists before that step, so its result has at most one header.
 */
#include "features/book/currency_rows.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {

const std::vector<std::string_view>& popularCurrencies() {
  // The views point at string literals, which live as long as the program, so callers may keep
  // them.
  static const std::vector<std::string_view> codes{"CNY", "USD", "RUB", "EUR", "GBP", "JPY", "HKD"};
  return codes;
}

namespace {

bool isPopular(std::string_view code) {
  const auto& popular = popularCurrencies();
  return std::find(popular.begin(), popular.end(), code) != popular.end();
}

// An empty list adds nothing, so no header stands without tiles. With three codes, first is set on
// index 0 and last on index 2; a single code gets both.
void addGroup(std::vector<CurrencyRow>& rows, CurrencyGroup group, const std::vector<std::string>& codes) {
  if (codes.empty()) return;
  // The gap carries the group that follows it, not the one it closes.
  if (!rows.empty()) rows.push_back(CurrencyRow{CurrencyRowKind::gap, group, "", false, false});
  rows.push_back(CurrencyRow{CurrencyRowKind::header, group, "", false, false});
  for (std::size_t i = 0; i < codes.size(); ++i) {
    rows.push_back({CurrencyRowKind::tile, group, codes[i], i == 0, i + 1 == codes.size()});
  }
}

}  // namespace

std::vector<CurrencyRow> currencyRows(std::string_view search, bool showCrypto) {
  std::vector<std::string> popular;
  for (std::string_view code : popularCurrencies()) {
    const WorldCurrency* currency = currencyByCode(code);
    if (currency && currency->matches(search)) popular.emplace_back(code);
  }
  std::vector<std::string> others;
  for (const WorldCurrency& currency : worldCurrencies()) {
    // Popular codes are also looked up among the known currencies, so without this check they
    // would be listed twice.
    if (!isPopular(currency.code) && currency.matches(search)) others.emplace_back(currency.code);
  }
  std::vector<std::string> crypto;
  if (showCrypto) {
    for (const WorldCurrency& currency : cryptoCurrencies()) {
      if (currency.matches(search)) crypto.emplace_back(currency.code);
    }
  }
  std::vector<CurrencyRow> rows;
  // A search of blanks alone keeps the separate groups.
  if (!trimWhiteSpace(search).empty()) {
    std::vector<std::string> all = popular;
    all.insert(all.end(), others.begin(), others.end());
    all.insert(all.end(), crypto.begin(), crypto.end());
    addGroup(rows, CurrencyGroup::all, all);
    return rows;
  }
  addGroup(rows, CurrencyGroup::popular, popular);
  addGroup(rows, CurrencyGroup::all, others);
  addGroup(rows, CurrencyGroup::crypto, crypto);
  return rows;
}

}  // namespace voma
