// Base-currency worth and incoming amounts, against rates typed into a book.
#include <gtest/gtest.h>

#include <limits>

#include "domain/sync/sync_outbox_items.h"
#include "domain/common/json.h"
#include "domain/common/record_errors.h"
#include "domain/money/tx_base.h"

namespace voma {
namespace {

// Builds a book whose rates come from typed values. Each value says how many units of that
// currency one USD buys.
BookFx manual(RateMap perUsd) {
  BookFx fx;
  fx.manualPerUsd = std::move(perUsd);
  return fx;
}

// Every row checks the amount and the rate against the same book, so the worth and the rate shown
// for it are tested as a pair.
TEST(TxBase, BaseWorthOfOneAmount) {
  // USD 1 = CNY 7 = BTC 0.014 (so 1 BTC = 500 CNY); XTS has no rate anywhere.
  const BookFx fx = manual({{"USD", 1.0}, {"CNY", 7.0}, {"BTC", 0.014}, {"EUR", 0.5}});
  struct Case {
    const char* what;
    std::int64_t amount;
    const char* currency;
    const char* base;
    std::int64_t baseCents;
    std::optional<double> rate;
  };
  // In the BTC row 1'000'000 units are 0.01 BTC; at 500 CNY that is 5 CNY, or 500 cents. In the
  // unquoted XTS to BTC row only the decimals change, so 1234 grows by 1000000.
  const Case cases[] = {
      {"base currency: the amount at rate 1", 1234, "CNY", "CNY", 1234, 1.0},
      {"0.01 BTC at a quote of 500", 1'000'000, "BTC", "CNY", 500, 500.0},
      {"two-decimal pair: amount × quote", 1000, "USD", "CNY", 7000, 7.0},
      {"half a unit rounds away from zero", 1, "EUR", "USD", 2, 2.0},
      {"no quote, same decimals: unchanged", 1234, "XTS", "CNY", 1234, std::nullopt},
      {"no quote, other decimals: unit-scaled", 1234, "XTS", "BTC", 1'234'000'000, std::nullopt},
      {"a product beyond 64 bits is clamped", std::numeric_limits<std::int64_t>::max(), "USD", "CNY",
       std::numeric_limits<std::int64_t>::max(), 7.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baseCentsOf(c.amount, c.currency, c.base, fx), c.baseCents) << c.what;
    const auto rate = baseRateOf(c.currency, c.base, fx);
    // This must be an ASSERT: past it, a rate that is present implies an expected rate, and both
    // are dereferenced below.
    ASSERT_EQ(rate.has_value(), c.rate.has_value()) << c.what;
    if (rate) {
      // Quotes come from divisions such as 7 / 0.014, so they are compared with a tolerance and
      // not bit for bit.
      EXPECT_NEAR(*rate, *c.rate, 1e-9) << c.what;
    }
  }
}

// An expected none means the field stays empty and no amount is stored. That happens without a
// target currency, and for a pair with equal decimals even though the book has a rate for it.
TEST(TxBase, IncomingAmountOfATransfer) {
  const BookFx fx = manual({{"USD", 1.0}, {"CNY", 7.0}, {"BTC", 0.014}});
  struct Case {
    const char* what;
    std::int64_t amount;
    const char* from;
    std::optional<std::string_view> to;
    std::optional<std::int64_t> typed;
    std::optional<std::int64_t> incoming;
  };
  // CNY into BTC mirrors the row before it: 500 cents are 5 CNY, which buy 0.01 BTC or 1'000'000
  // units.
  const Case cases[] = {
      {"a typed amount is kept whatever the currencies", 100, "USD", "CNY", 650, 650},
      {"no target currency", 100, "USD", std::nullopt, std::nullopt, std::nullopt},
      {"two-decimal pair stays empty", 100, "USD", "CNY", std::nullopt, std::nullopt},
      {"BTC into CNY is converted", 1'000'000, "BTC", "CNY", std::nullopt, 500},
      {"CNY into BTC is converted", 500, "CNY", "BTC", std::nullopt, 1'000'000},
      {"no rate: unit-scaled", 100, "XTS", "BTC", std::nullopt, 1'000'000'00},
      {"zero converts to nothing, so unit-scaled zero", 0, "CNY", "BTC", std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(incomingCentsFor(c.amount, c.from, c.to, c.typed, fx), c.incoming) << c.what;
}

TEST(TxBase, BookedRateIsReusedWithTheUnitScale) {
  // 7.1 differs from the 7 used in the tests above, and no book is passed: the booked rate alone
  // decides. Equal decimals give a unit scale of 1.
  EXPECT_EQ(baseCentsAtRate(1000, 7.1, "USD", "CNY"), 7100);
  // Here the scale is 1/1000000, so 1'000'000 x 500 shrinks to 500.
  EXPECT_EQ(baseCentsAtRate(1'000'000, 500, "BTC", "CNY"), 500);
}

TEST(SyncOutboxItems, VoidWithoutTargetWritesNullAndReadsBackNone) {
  SyncVoid item{"b1", "tx-1", "a1", std::nullopt, {"f-1"}, {}};
  const Json json = item.toJson();
  // The whole text is compared, so key order matters, and a missing target must appear as an
  // explicit null and not as an absent key.
  EXPECT_EQ(json.dump(), R"({"bookId":"b1","id":"tx-1","accountId":"a1","toAccountId":null,"fileIds":["f-1"]})");
  const SyncVoid back = SyncVoid::fromJson(json);
  EXPECT_FALSE(back.toAccountId);
  EXPECT_EQ(back.fileIds, std::vector<std::string>{"f-1"});
  // A bare string where a list is expected is rejected with an exception, not wrapped into a list
  // of one.
  EXPECT_THROW(SyncVoid::fromJson(Json{{"fileIds", "f-1"}}), RecordTypeError);
  EXPECT_EQ(SyncFileDrop::fromJson(SyncFileDrop{"b", "t", "f", "a"}.toJson()), (SyncFileDrop{"b", "t", "f", "a"}));
}

}  // namespace
}  // namespace voma
