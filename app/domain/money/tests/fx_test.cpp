/*
 * Checks the exchange-rate arithmetic and its stored forms without any network. Rates are units of
 * a currency per US dollar, looked up first among manual entries, then fetched ones, then a
 * built-in table, and quotes between two currencies are derived from those. The tests follow that
 * path from lookup to conversion, formatting and manual entry, then through JSON and the parsing
 * of service replies. Many expected numbers rest on the built-in CNY rate of 6.7146, so changing
 * that table changes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/money/currencies.h"
#include "domain/money/fx.h"
#include "domain/common/json.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

// A book with no manual or fetched rates, so each lookup through it reaches the built-in table.
const BookFx kFallbackOnly{};

TEST(Fx, FallbackTableCoversEveryCurrencyButKpw) {
  const auto& table = fallbackPerUsdTable();
  // 154 world currencies plus 10 crypto ones, less KPW.
  ASSERT_EQ(table.size(), 163u);
  // One index runs through both loops, which fixes the table's order as well: world currencies
  // first, then crypto, each in its own table's order.
  std::size_t i = 0;
  for (const auto& currency : worldCurrencies()) {
    if (currency.code == "KPW") continue;
    EXPECT_EQ(table[i++].first, currency.code);
  }
  for (const auto& currency : cryptoCurrencies()) EXPECT_EQ(table[i++].first, currency.code);
  for (const auto& [code, rate] : table) EXPECT_GT(rate, 0) << code;
  EXPECT_EQ(fallbackPerUsd("cny"), 6.7146);
  EXPECT_EQ(fallbackPerUsd("KPW"), std::nullopt);
}

TEST(Fx, ManualWinsOverFetchedOverFallback) {
  BookFx fx;
  // Rates are keyed by upper-case code, while lookups accept either case.
  fx.manualPerUsd["CNY"] = 7.0;
  fx.autoPerUsd["CNY"] = 7.1;
  EXPECT_EQ(fx.perUsd("cny"), 7.0);
  EXPECT_TRUE(fx.isManual("cny"));
  fx.manualPerUsd.clear();
  EXPECT_EQ(fx.perUsd("CNY"), 7.1);
  EXPECT_FALSE(fx.isManual("CNY"));
  EXPECT_EQ(kFallbackOnly.perUsd("CNY"), 6.7146);
  EXPECT_EQ(kFallbackOnly.perUsd("KPW"), std::nullopt);
  // A manual rate is enough to make a currency usable that has no built-in one.
  fx.manualPerUsd["KPW"] = 900;
  EXPECT_EQ(fx.perUsd("KPW"), 900);
}

TEST(Fx, QuotesAndConversions) {
  // A currency against itself has no quote; the answer is none, not a rate of 1.
  EXPECT_EQ(fxQuote("CNY", "cny", kFallbackOnly), std::nullopt);
  EXPECT_EQ(fxConvertUnits(100, "CNY", "CNY", kFallbackOnly), std::nullopt);
  EXPECT_EQ(fxQuote("USD", "KPW", kFallbackOnly), std::nullopt);
  EXPECT_EQ(fxConvertUnits(10000, "USD", "CNY", kFallbackOnly), 67146);
  // One cent at about 83576.14 USD per BTC is 0.00000011965 BTC, or 11.965 units, which rounds to
  // 12.
  EXPECT_EQ(fxConvertUnits(1, "USD", "BTC", kFallbackOnly), 12);
  EXPECT_EQ(fxConvertUnits(1, "USD", "KWD", kFallbackOnly), std::nullopt);  // 0.3086 rounds to 0
  // Zero and negative amounts are declined, not converted.
  EXPECT_EQ(fxConvertUnits(0, "USD", "CNY", kFallbackOnly), std::nullopt);
  EXPECT_EQ(fxConvertUnits(-5, "USD", "CNY", kFallbackOnly), std::nullopt);
  EXPECT_EQ(fxConvertUnits(100000000, "BTC", "USD", kFallbackOnly), 8357614);  // 1 BTC ≈ 83576.14 USD
}

TEST(Fx, ConversionOfTheLargestBitcoinAmountNeverOverflows) {
  BookFx fx;
  fx.manualPerUsd["IRR"] = 1e12;
  // 9,999,999.99999999 BTC into rials: far beyond 64 bits.
  EXPECT_EQ(fxConvertUnits(999999999999999, "BTC", "IRR", fx), std::nullopt);
  EXPECT_EQ(fxConvertUnits(999999999999999, "BTC", "IRR", kFallbackOnly), std::nullopt);
  // Within range the same conversion still answers.
  EXPECT_GT(fxConvertUnits(999999999999999, "BTC", "USD", kFallbackOnly).value_or(0), 0);
}

TEST(Fx, UnitsRateAndFineness) {
  EXPECT_NEAR(*unitsRate(10000, 67146, "CNY", "JPY"), 6.7146, 1e-12);
  // The amounts are minor units with different decimals: 100 is 1 USD and 1000000 is 0.01 BTC, so
  // the rate is 0.01 and not 10000.
  EXPECT_NEAR(*unitsRate(100, 1000000, "USD", "BTC"), 0.01, 1e-15);
  EXPECT_EQ(unitsRate(0, 100, "USD", "CNY"), std::nullopt);
  // Being crypto is not what calls for fine rates: USDT does without them, ETH needs them.
  EXPECT_FALSE(fxNeedsFine("USD", "usdt"));
  EXPECT_TRUE(fxNeedsFine("usd", "eth"));
}

TEST(Fx, FormatsRates) {
  const double inf = std::numeric_limits<double>::infinity();
  // The fine form matters for small rates: it keeps four significant digits and drops trailing
  // zeros, so 0.00037247991 becomes 0.0003725. Larger rates get six decimals either way, and zero,
  // negative, infinite or NaN rates give empty text.
  const struct {
    double rate;
    bool fine;
    std::string text;
  } cases[] = {
      {6.7146, false, "6.714600"},     {6.7146, true, "6.714600"},        {0.005, true, "0.005"},
      {0.005, false, "0.005000"},      {0.00037247991, true, "0.0003725"}, {0.000011965138, true, "0.00001197"},
      {1e-10, true, "0.0000000001"},   {0, false, ""},                     {-1, true, ""},
      {inf, false, ""},                {std::nan(""), true, ""},           {1633992.337, true, "1633992.337000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFx(c.rate, c.fine), c.text) << c.rate << " fine=" << c.fine;
  // The largest finite rate is written out in full, never cut.
  const std::string huge = formatFx(std::numeric_limits<double>::max());
  // The largest double has 309 digits before the point; the point and six decimals add 7.
  EXPECT_EQ(huge.size(), 309u + 7u);
  EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
  EXPECT_EQ(formatFxApprox(0.005, true), "≈ 0.005");
  EXPECT_EQ(formatFxApprox(0), "");
}

TEST(Fx, ManualRatesFromCrossRates) {
  // The book's base is CNY; with fallback rates only.
  EXPECT_EQ(manualFxFromCross("cny", "usd", kFallbackOnly, "CNY", 7.2), (CrossManualFx{"USD", 7.2}));
  // The base currency cannot hold a rate against itself, so the entry moves to the other side
  // inverted: 1 CNY = 0.125 EUR is stored as 1 EUR = 8 CNY.
  const auto inverted = manualFxFromCross("CNY", "CNY", kFallbackOnly, "EUR", 0.125);
  ASSERT_TRUE(inverted);
  EXPECT_EQ(inverted->code, "EUR");
  EXPECT_DOUBLE_EQ(inverted->rate, 8.0);
  // Typed as 1 EUR = 1.1 USD and carried into the base: 1.1 × 6.7146 = 7.38606 CNY per EUR.
  const auto cross = manualFxFromCross("CNY", "EUR", kFallbackOnly, "USD", 1.1);
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->code, "EUR");
  EXPECT_NEAR(cross->rate, 1.1 * 6.7146, 1e-12);
  // No entry results when the other currency has no rate, is the same currency, or the typed rate
  // is zero or NaN.
  EXPECT_EQ(manualFxFromCross("CNY", "EUR", kFallbackOnly, "KPW", 1.1), std::nullopt);
  EXPECT_EQ(manualFxFromCross("CNY", "EUR", kFallbackOnly, "eur", 1.1), std::nullopt);
  EXPECT_EQ(manualFxFromCross("CNY", "EUR", kFallbackOnly, "USD", 0), std::nullopt);
  EXPECT_EQ(manualFxFromCross("CNY", "EUR", kFallbackOnly, "USD", std::nan("")), std::nullopt);

  // Storing the entry makes the quote to the base equal the typed rate.
  const double perUsd = *manualPerUsdFor(kFallbackOnly, cross->code, "CNY", cross->rate);
  BookFx fx;
  fx.manualPerUsd["EUR"] = perUsd;
  EXPECT_NEAR(*fxQuote("EUR", "CNY", fx), cross->rate, 1e-12);
  EXPECT_EQ(manualPerUsdFor(kFallbackOnly, "EUR", "KPW", 2), std::nullopt);
  EXPECT_EQ(manualPerUsdFor(kFallbackOnly, "EUR", "eur", 2), std::nullopt);
  EXPECT_EQ(manualPerUsdFor(kFallbackOnly, "EUR", "CNY", -2), std::nullopt);
}

TEST(Fx, ReadsLenientlyAndWritesInOrder) {
  // One bad value costs its own entry and not the whole book: unknown codes, negative, infinite,
  // non-numeric and boolean rates are skipped, while "usd": "7" survives as USD 7.
  const Json stored = Json::parse(R"({"auto": [1], "manual": {"usd": "7", "XYZ": 3, "EUR": -1, "GBP": "abc",
      "JPY": "Infinity", "RUB": true}, "manualAt": {"usd": 12.9, "eur": 0, "gbp": "5"}, "next": "soon",
      "at": 1700000000.7, "providerAt": 5})");
  const BookFx fx = BookFx::fromJson(stored);
  EXPECT_TRUE(fx.autoPerUsd.empty());
  EXPECT_EQ(fx.manualPerUsd, (RateMap{{"USD", 7.0}}));
  // Fractions of a second are cut off, so 12.9 becomes 12, and a zero time is dropped.
  EXPECT_EQ(fx.manualAt, (std::map<std::string, std::int64_t>{{"USD", 12}}));
  EXPECT_EQ(fx.nextUpdateUnix, 0);
  EXPECT_EQ(fx.updatedUnix, 1700000000);
  EXPECT_FALSE(fx.useProvider);
  // Comparing the dumped text fixes the key order too.
  EXPECT_EQ(fx.toJson().dump(),
            R"({"auto":{},"manual":{"USD":7.0},"manualAt":{"USD":12},"next":0,"at":1700000000,"provider":false,"providerAt":5})");
  EXPECT_EQ(BookFx::fromJson(fx.toJson()), fx);
  // Without values, manualAt and providerAt are left out altogether.
  EXPECT_EQ(BookFx{}.toJson().dump(), R"({"auto":{},"manual":{},"next":0,"at":0,"provider":false})");
  EXPECT_EQ(BookFx::fromJson(Json()), BookFx{});
  EXPECT_EQ(BookFx::fromJson(Json::array()), BookFx{});
  // The provider flag is the exception to the leniency: a value of the wrong type throws.
  EXPECT_THROW(BookFx::fromJson(Json::parse(R"({"provider": "yes"})")), RecordTypeError);
}

TEST(Fx, FailureJsonForm) {
  const FxFailure failure{"http", 503, ""};
  // An empty message is not written.
  EXPECT_EQ(failure.toJson().dump(), R"({"reason":"http","code":503})");
  EXPECT_EQ(FxFailure::fromJson(failure.toJson()), failure);
  // A missing reason reads as "failed" and an unreadable code as none, but a reason of the wrong
  // type throws below.
  const FxFailure read = FxFailure::fromJson(Json::parse(R"({"code": "x"})"));
  EXPECT_EQ(read, (FxFailure{"failed", std::nullopt, ""}));
  EXPECT_THROW(FxFailure::fromJson(Json::parse(R"({"reason": 3})")), RecordTypeError);
}

TEST(Fx, ReplyBodiesBecomeOutcomes) {
  const auto success = fxOutcomeFromReply(200, R"({"result":"success","time_last_update_unix":1700000001,
      "time_next_update_unix":1700086401,"conversion_rates":{"USD":1,"CNY":7.12,"XYZ":2,"EUR":0}})");
  ASSERT_TRUE(std::holds_alternative<FxFetch>(success));
  EXPECT_EQ(std::get<FxFetch>(success), (FxFetch{{{"CNY", 7.12}, {"USD", 1.0}}, 1700086401, 1700000001}));

  // A missing USD is added as 1, since it is the unit the other rates are counted in; absent times
  // become 0.
  const auto withoutUsd = fxOutcomeFromReply(200, R"({"result":"success","conversion_rates":{"eur":"0.9"}})");
  EXPECT_EQ(std::get<FxFetch>(withoutUsd), (FxFetch{{{"EUR", 0.9}, {"USD", 1.0}}, 0, 0}));

  // The service's error type serves as both reason and message, even under status 200. A reply
  // without a usable known rate counts as "http", and status 0 gives "failed" with no code.
  const struct {
    int status;
    const char* body;
    FxFailure failure;
  } failures[] = {
      {403, R"({"result":"error","error-type":"invalid-key"})", {"invalid-key", 403, "invalid-key"}},
      {200, R"({"result":"error","error-type":"quota-reached"})", {"quota-reached", 200, "quota-reached"}},
      {500, "<html>oops</html>", {"http", 500, ""}},
      {200, R"({"result":"success","conversion_rates":{"XYZ":1,"EUR":-1}})", {"http", 200, ""}},
      {200, R"([1,2])", {"http", 200, ""}},
      {0, "", {"failed", std::nullopt, ""}},
  };
  for (const auto& c : failures) {
    const auto outcome = fxOutcomeFromReply(c.status, c.body);
    ASSERT_TRUE(std::holds_alternative<FxFailure>(outcome)) << c.body;
    EXPECT_EQ(std::get<FxFailure>(outcome), c.failure) << c.body;
  }
}

}  // namespace
}  // namespace voma
