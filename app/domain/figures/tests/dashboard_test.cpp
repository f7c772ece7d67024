/*
 * Checks how book features and home cards are read from JSON, tidied and written back, and how
 * flow cards are split into today and longer spans. Reading is lenient about missing values and
 * unknown names but throws RecordTypeError for several values of the wrong type. Writing and
 * reading again must give an equal record.
 */
#include <gtest/gtest.h>

#include "domain/records/book_features.h"
#include "domain/figures/dashboard.h"
#include "domain/common/json.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

using P = DashPeriod;
using T = DashCardType;

// A missing key and an explicit null both take the default; only expense differs here. The stamp
// is left out of the JSON while it is 0.
TEST(BookFeatures, ReadsDefaultsAndWritesStampOnlyWhenSet) {
  const BookFeatures read = BookFeatures::fromJson(Json::parse(R"({"expense": false, "income": null})"));
  EXPECT_EQ(read, (BookFeatures{false, true, true, false, false, false, false, 0}));
  EXPECT_EQ(read.toJson().dump(),
            R"({"expense":false,"income":true,"transfer":true,"advance":false,"collect":false,"reimburse":false,"payment":false})");
  EXPECT_EQ(BookFeatures::fromJson(Json()), BookFeatures{});
  // A string where a boolean belongs is refused, not replaced by the default.
  EXPECT_THROW(BookFeatures::fromJson(Json::parse(R"({"payment": "yes"})")), RecordTypeError);

  BookFeaturesChanges changes;
  changes.payment = true;
  changes.changedAt = 1700000000123;
  const BookFeatures stamped = BookFeatures{}.copyWith(changes);
  EXPECT_TRUE(stamped.payment);
  EXPECT_EQ(stamped.toJson()["at"], 1700000000123);
  EXPECT_EQ(BookFeatures::fromJson(stamped.toJson()), stamped);
}

// Missing fields fall back to the id "card" and the month period.
TEST(DashCard, ReadsOlderNamesAndTidiesPeriods) {
  const DashCard old = DashCard::fromJson(Json::parse(R"({"type": "monthExpenseTop5"})"));
  EXPECT_EQ(old, (DashCard{"card", T::monthExpenseRank, {P::month}}));
  EXPECT_EQ(DashCard::fromJson(Json::parse(R"({"type": "monthIncomeTop5"})")).type, T::monthIncomeRank);
  // A type that is not a string gives the default card type, whereas a wrong type for id or
  // periods throws.
  EXPECT_EQ(DashCard::fromJson(Json::parse(R"({"type": 3})")).type, T::periodFlow);
  // The unknown "decade" is dropped, the second "week" removed and the rest put in declared order,
  // leaving week and year.
  const DashCard messy =
      DashCard::fromJson(Json::parse(R"({"id": "x", "type": "netWorth", "periods": ["year", "week", "week", "decade"]})"));
  EXPECT_EQ(messy, (DashCard{"x", T::netWorth, {P::week, P::year}}));
  EXPECT_EQ(DashCard::fromJson(messy.toJson()), messy);
  EXPECT_EQ(messy.toJson().dump(), R"({"id":"x","type":"netWorth","periods":["week","year"]})");
  EXPECT_THROW(DashCard::fromJson(Json::parse(R"({"periods": "month"})")), RecordTypeError);
  EXPECT_THROW(DashCard::fromJson(Json::parse(R"({"periods": ["month", 2]})")), RecordTypeError);
  EXPECT_THROW(DashCard::fromJson(Json::parse(R"({"id": 7})")), RecordTypeError);
}

// The span card keeps the id "x" and the new today card goes in front of it as "x-today". Only the
// mixed flow card is split: the net-worth card keeps both periods, and the last card just has its
// periods sorted.
TEST(DashCard, SplitsTodayFromSpans) {
  const std::vector<DashCard> cards{
      {"x", T::periodFlow, {P::today, P::month}},
      {"t", T::periodFlow, {P::today}},
      {"n", T::netWorth, {P::today, P::year}},
      {"s", T::periodFlow, {P::year, P::week}},
  };
  EXPECT_EQ(splitTodayDash(cards), (std::vector<DashCard>{
                                       {"x-today", T::periodFlow, {P::today}},
                                       {"x", T::periodFlow, {P::month}},
                                       {"t", T::periodFlow, {P::today}},
                                       {"n", T::netWorth, {P::today, P::year}},
                                       {"s", T::periodFlow, {P::week, P::year}},
                                   }));
  // The default set must already be in split form, so splitting it changes nothing.
  EXPECT_EQ(splitTodayDash(defaultDashCards()), defaultDashCards());
}

// A flow card with any longer period counts as a span even if it includes today. Cards of other
// types are neither.
TEST(DashCard, TodayAndSpanCards) {
  EXPECT_FALSE(isSpanDash({"a", T::periodFlow, {P::today}}));
  EXPECT_TRUE(isTodayDash({"a", T::periodFlow, {P::today}}));
  EXPECT_TRUE(isSpanDash({"a", T::periodFlow, {P::today, P::week}}));
  EXPECT_FALSE(isTodayDash({"a", T::periodFlow, {P::today, P::week}}));
  EXPECT_FALSE(isSpanDash({"a", T::monthDailyChart, {P::month}}));
  EXPECT_FALSE(isTodayDash({"a", T::netWorth, {P::today}}));
}

}  // namespace
}  // namespace voma
