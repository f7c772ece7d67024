#pragma once
// The rows of the currency picker for a search text: the popular currencies, the
// other world currencies and, when listed, the crypto currencies, each group a
// header and its tiles, a gap before every group but the first.
#include <string>
#include <string_view>
#include <vector>

namespace voma {

enum class CurrencyRowKind { header, gap, tile };
enum class CurrencyGroup { popular, all, crypto };

struct CurrencyRow {
  CurrencyRowKind kind = CurrencyRowKind::tile;
  CurrencyGroup group = CurrencyGroup::all;  // of a header
  std::string code;                          // of a tile
  bool first = false;
  bool last = false;
  bool operator==(const CurrencyRow&) const = default;
};

// CNY, USD, RUB, EUR, GBP, JPY and HKD, in this order.
const std::vector<std::string_view>& popularCurrencies();

// With a search text the matches stand in one group "all": popular, others, crypto.
std::vector<CurrencyRow> currencyRows(std::string_view search, bool showCrypto);

}  // namespace voma
