#pragma once
// The currencies the system knows, their minor units and limits, and how a
// currency is labelled and found. Pure functions over two constant tables.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

struct WorldCurrency {
  std::string_view code;
  std::string_view flag;  // empty for crypto currencies
  std::optional<std::string_view> iconAsset;  // crypto currencies only
  std::string_view nameZh;
  std::string_view nameEn;
  std::string_view nameRu;

  std::string_view nameOf(std::string_view locale) const;
  bool matches(std::string_view query) const;
};

// 154 world currencies in alphabetical order of code, then 10 crypto currencies.
std::span<const WorldCurrency> worldCurrencies();
std::span<const WorldCurrency> cryptoCurrencies();

// The language subtag of a locale such as "zh_TW", "zh-Hant" or "ru", after ICU's
// replacement of deprecated subtags; lower case.
std::string languageCodeOf(std::string_view locale);
std::string upperAscii(std::string_view text);

const WorldCurrency* currencyByCode(std::string_view code);
int currencyDecimals(std::optional<std::string_view> code);
std::int64_t unitsPerMajor(std::string_view code);
std::int64_t maxUnitsFor(std::string_view code);
// Turns minor units of the source into minor units of the target: 10^(target − source decimals).
double unitsScale(std::string_view source, std::string_view target);
bool isCryptoCurrency(std::string_view code);
bool isBaseCurrencyAllowed(std::string_view code);
// USD and USDT share one ledger; no other pair does.
bool sameLedgerCurrency(std::string_view a, std::string_view b);
std::vector<std::string> ledgerSwapCurrencies(std::string_view code);
std::string currencyForLanguage(std::string_view locale);
std::string currencyLabel(std::string_view code, std::string_view locale);

}  // namespace voma
