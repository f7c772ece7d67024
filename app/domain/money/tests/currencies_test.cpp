/*
 * Pins the currency tables and the rules derived from them: lookup, decimals, limits, ledger
 * twins, labels and search. Most expectations are literal values, so adding a currency or changing
 * its decimals means updating them here too. Codes are passed in mixed case on purpose, because
 * the lookups are expected to ignore it.
 */
#include <gtest/gtest.h>

#include "domain/money/currencies.h"

namespace voma {
namespace {

TEST(Currencies, TablesHoldEveryCodeOnceWithItsFlag) {
  ASSERT_EQ(worldCurrencies().size(), 154u);
  ASSERT_EQ(cryptoCurrencies().size(), 10u);
  // Strictly rising codes prove sorting and uniqueness at once; an equal neighbour would fail the
  // comparison.
  for (std::size_t i = 1; i < worldCurrencies().size(); ++i) {
    EXPECT_LT(worldCurrencies()[i - 1].code, worldCurrencies()[i].code);
  }
  const struct {
    const char* code;
    const char* flag;
  } flags[] = {{"AED", "🇦🇪"}, {"EUR", "🇪🇺"}, {"ANG", "🇨🇼"}, {"XAF", "🇨🇲"},
               {"XCD", "🇦🇬"}, {"XOF", "🇸🇳"}, {"XPF", "🇵🇫"}, {"CNY", "🇨🇳"}};
  for (const auto& row : flags) EXPECT_EQ(currencyByCode(row.code)->flag, row.flag) << row.code;
  const WorldCurrency* btc = currencyByCode("btc");
  ASSERT_NE(btc, nullptr);
  EXPECT_TRUE(btc->flag.empty());
  EXPECT_EQ(btc->iconAsset, "assets/crypto/btc.svg");
  EXPECT_FALSE(currencyByCode("KPW")->iconAsset.has_value());
}

TEST(Currencies, LookupIgnoresCaseAndFindsNothingForUnknown) {
  EXPECT_EQ(currencyByCode(""), nullptr);
  EXPECT_EQ(currencyByCode("XYZ"), nullptr);
  ASSERT_NE(currencyByCode("usdt"), nullptr);
  EXPECT_EQ(currencyByCode("usdt")->nameEn, "Tether");
}

TEST(Currencies, DecimalsScaleAndLimits) {
  EXPECT_EQ(currencyDecimals("btc"), 8);
  EXPECT_EQ(currencyDecimals("ETH"), 8);
  EXPECT_EQ(currencyDecimals("USDT"), 2);
  EXPECT_EQ(currencyDecimals("JPY"), 2);
  EXPECT_EQ(currencyDecimals("XYZ"), 2);
  EXPECT_EQ(currencyDecimals(std::nullopt), 2);
  EXPECT_EQ(unitsPerMajor("eth"), 100000000);
  EXPECT_EQ(unitsPerMajor("CNY"), 100);
  // At two decimals this is 9,999,999,999.99; the ETH limit below, at eight, is
  // 9,999,999.99999999.
  EXPECT_EQ(maxUnitsFor("USD"), 999999999999);
  EXPECT_EQ(maxUnitsFor("ETH"), 999999999999999);
  // The scale is the target's units per major over the source's: 100000000 / 100 for CNY to BTC.
  EXPECT_EQ(unitsScale("CNY", "BTC"), 1000000.0);
  EXPECT_EQ(unitsScale("ETH", "USD"), 1.0 / 1000000.0);
  EXPECT_EQ(unitsScale("BTC", "eth"), 1.0);
  EXPECT_EQ(unitsScale("CNY", "usd"), 1.0);
}

TEST(Currencies, CryptoBaseAndLedgerTwins) {
  EXPECT_FALSE(isBaseCurrencyAllowed("ETH"));
  EXPECT_FALSE(isBaseCurrencyAllowed("usdt"));
  EXPECT_TRUE(isBaseCurrencyAllowed("XYZ"));
  // USD and USDT count as one ledger currency, while USDC stays apart from USD although it also
  // tracks the dollar.
  EXPECT_TRUE(sameLedgerCurrency("usd", "USDT"));
  EXPECT_TRUE(sameLedgerCurrency("eur", "EUR"));
  EXPECT_FALSE(sameLedgerCurrency("USDC", "USD"));
  EXPECT_EQ(ledgerSwapCurrencies("EUR"), (std::vector<std::string>{"EUR"}));
  // The currency asked for comes first and its twin second, so the order of the list matters.
  EXPECT_EQ(ledgerSwapCurrencies("usdt"), (std::vector<std::string>{"USDT", "USD"}));
  EXPECT_EQ(ledgerSwapCurrencies("usd"), (std::vector<std::string>{"USD", "USDT"}));
}

TEST(Currencies, LanguageDefaultsAndLabels) {
  EXPECT_EQ(currencyForLanguage("zh_TW"), "CNY");
  EXPECT_EQ(currencyForLanguage("zh-Hant"), "CNY");
  EXPECT_EQ(currencyForLanguage("ru_RU"), "RUB");
  // A language without a currency of its own here falls back to USD.
  EXPECT_EQ(currencyForLanguage("uk"), "USD");
  EXPECT_EQ(currencyLabel("cny", "zh"), "🇨🇳  人民币  CNY");
  EXPECT_EQ(currencyLabel("EUR", "ru"), "🇪🇺  Евро  EUR");
  EXPECT_EQ(currencyLabel("btc", "en_US"), "Bitcoin  BTC");
  // An unknown code comes back exactly as given, not even upper-cased.
  EXPECT_EQ(currencyLabel("xyz", "en"), "xyz");
}

TEST(Currencies, SearchByCodeNameInAnyLanguageOrFlag) {
  const auto matching = [](std::string_view query) {
    std::vector<std::string_view> codes;
    for (const auto& c : worldCurrencies()) {
      if (c.matches(query)) codes.push_back(c.code);
    }
    return codes;
  };
  // The query is trimmed and matched without case, and results keep the table's order.
  EXPECT_EQ(matching("  DIRHAM "), (std::vector<std::string_view>{"AED", "MAD"}));
  EXPECT_EQ(matching("🇦🇪"), (std::vector<std::string_view>{"AED"}));
  EXPECT_EQ(matching("").size(), 154u);
  // Ignoring case has to reach Cyrillic, not just ASCII.
  EXPECT_EQ(matching("ЮАНЬ"), (std::vector<std::string_view>{"CNY"}));
  EXPECT_EQ(matching("人民币"), (std::vector<std::string_view>{"CNY"}));
}

}  // namespace
}  // namespace voma
