// The entry sheet's amounts on their own: legs tied by a rate, typed rates,
// fees pinned to their legs, and fitting amounts to a new currency.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/compose/compose_amounts.h"

namespace voma {
namespace {

// Types into a bare ComposeAmounts, with no book or sheet behind it, and reads back its
// expressions, minor units and rates. The currency pair is set before any key; keys then go to the
// from amount until a focus call moves them, and the first digit after a focus replaces what was
// there. Changes run from the from leg through the quote or a held rate to the to leg, and from
// each leg to its fee, unless a typed value holds. Typed rates and remembered percentages leave
// through callbacks, which lets the tests see when something would be stored.
LegPair cnyToUsd(std::optional<double> quote = 0.14) { return {"CNY", "USD", true, true, quote}; }
// In the pairs used here the first flag is set when there is a second leg, and the second only
// when that leg has another currency. With one currency there is nothing to convert, so no quote
// is given.
LegPair sameCurrency() { return {"CNY", "CNY", true, false, std::nullopt}; }

class ComposeAmountsTest : public ::testing::Test {
 protected:
  // Each character is its own key press, so dependent amounts also pass through the values in
  // between: "1.5" is 1 for a moment.
  void type(const std::string& keys) {
    for (const char key : keys) amounts.tapKey(std::string(1, key));
  }
  ComposeAmounts amounts;
  // Stays empty unless a test connects onRateTyped. The rates are to-currency per from-currency,
  // whichever side was typed.
  std::vector<double> storedRates;
};

TEST_F(ComposeAmountsTest, TheToLegFollowsTheQuoteUntilTypedThenHolds) {
  amounts.setPair(cnyToUsd());
  type("100");
  EXPECT_EQ(amounts.toAmountExpr(), "14");
  EXPECT_EQ(amounts.toCents(), 1400);
  EXPECT_DOUBLE_EQ(*amounts.shownQuote(RateSide::to), 0.14);
  EXPECT_DOUBLE_EQ(*amounts.shownQuote(RateSide::from), 1 / 0.14);

  amounts.focusAmount(AmountSide::to);
  type("15");
  EXPECT_TRUE(amounts.toAmountHeld());
  // A typed to leg overrules the quote: 15 / 100 = 0.15.
  EXPECT_DOUBLE_EQ(*amounts.shownQuote(RateSide::to), 0.15) << "the legs imply the rate";
  amounts.focusAmount(AmountSide::from);
  type("200");
  EXPECT_EQ(amounts.toAmountExpr(), "15") << "a held to leg no longer follows";
  // Still the 15.00 that was typed, not 200 × 0.14 = 28.
  EXPECT_EQ(amounts.incomingUnits(), 1500);
}

TEST_F(ComposeAmountsTest, WithoutAPairOrARateTheToLegIsLeftAlone) {
  amounts.setPair(sameCurrency());
  type("100");
  EXPECT_EQ(amounts.toAmountExpr(), "");
  // No value means the transfer has no separate to leg, which differs from the -1 below, where one
  // is needed but empty.
  EXPECT_EQ(amounts.incomingUnits(), std::nullopt);
  amounts.setPair(cnyToUsd(std::nullopt));
  EXPECT_EQ(amounts.incomingUnits(), -1) << "an empty to leg between currencies is missing";
  EXPECT_EQ(amounts.shownQuote(RateSide::to), std::nullopt);
  EXPECT_FALSE(amounts.focusRate(RateSide::to)) << "a leg without a rate cannot be typed into";
}

TEST_F(ComposeAmountsTest, TypingTheInverseRateHoldsItAndLeavingStoresIt) {
  amounts.onRateTyped = [this](double rate) { storedRates.push_back(rate); };
  amounts.setPair(cnyToUsd());
  type("100");
  ASSERT_TRUE(amounts.focusRate(RateSide::from));
  // The entry opens with the inverse of the quote, 1 / 0.14, cut to six decimals.
  EXPECT_EQ(amounts.rateExpr(), "7.142857");
  type("7");
  EXPECT_EQ(amounts.rateExpr(), "7") << "the first digit replaces the shown rate";
  // Typed as CNY for one USD but held the other way round, as 1 / 7, so 100 CNY become 14.29 USD.
  EXPECT_DOUBLE_EQ(*amounts.heldRate(), 1.0 / 7);
  EXPECT_EQ(amounts.toAmountExpr(), "14.29");
  EXPECT_FALSE(amounts.toAmountHeld());
  EXPECT_TRUE(storedRates.empty()) << "nothing is stored while typing";
  amounts.finishRate();
  EXPECT_EQ(amounts.rateSide(), std::nullopt);
  ASSERT_EQ(storedRates.size(), 1u);
  EXPECT_DOUBLE_EQ(storedRates[0], 1.0 / 7);
}

TEST_F(ComposeAmountsTest, ARateFormulaWaitsForConfirmAndAnUntouchedEntryChangesNothing) {
  amounts.onRateTyped = [this](double rate) { storedRates.push_back(rate); };
  amounts.setPair(cnyToUsd());
  type("100");
  amounts.focusRate(RateSide::to);
  // The rate shown on opening came from the quote, so leaving it untouched must not turn it into a
  // typed one.
  amounts.finishRate();
  EXPECT_TRUE(storedRates.empty()) << "opened and left without a change";
  EXPECT_EQ(amounts.heldRate(), std::nullopt);

  amounts.pasteRate(RateSide::to, "1/7");
  EXPECT_EQ(amounts.rateExpr(), "1/7");
  EXPECT_EQ(amounts.toAmountExpr(), "14") << "a formula moves nothing before confirm";
  // The first confirm only works the formula out, to six decimals, and returns false with the
  // entry open. The second one closes the entry and hands the rate over, so it is stored once.
  EXPECT_FALSE(amounts.confirm());
  EXPECT_EQ(amounts.rateExpr(), "0.142857");
  EXPECT_EQ(amounts.toAmountExpr(), "14.29");
  EXPECT_EQ(amounts.rateSide(), RateSide::to) << "the entry stays open";
  amounts.confirm();
  EXPECT_EQ(amounts.rateSide(), std::nullopt);
  EXPECT_EQ(storedRates.size(), 1u);
}

TEST_F(ComposeAmountsTest, AnEmptiedRateRestoresTheLegsOfTheStart) {
  amounts.onRateTyped = [this](double rate) { storedRates.push_back(rate); };
  amounts.setPair(cnyToUsd());
  type("100");
  amounts.focusAmount(AmountSide::to);
  type("15");
  // Opening the rate entry notes the to leg and its hold. Typing 2 overrides them with 100 × 2 =
  // 200, and emptying the rate brings back the typed 15, still held.
  amounts.focusRate(RateSide::to);
  type("2");
  EXPECT_EQ(amounts.toAmountExpr(), "200");
  amounts.clear();
  EXPECT_EQ(amounts.toAmountExpr(), "15");
  EXPECT_TRUE(amounts.toAmountHeld());
  EXPECT_EQ(amounts.heldRate(), std::nullopt);
  amounts.finishRate();
  EXPECT_EQ(amounts.toAmountExpr(), "15");
  EXPECT_TRUE(storedRates.empty());
}

TEST_F(ComposeAmountsTest, AHeldRateWithAnEmptyFromLegKeepsTheToLeg) {
  amounts.setPair(cnyToUsd());
  amounts.focusAmount(AmountSide::to);
  type("9");
  // With nothing in the from leg there is no product to work out, so the 9 stays while the rate is
  // held for later.
  amounts.applyForward(0.2);
  EXPECT_EQ(amounts.toAmountExpr(), "9");
  EXPECT_EQ(amounts.heldRate(), 0.2);
}

TEST_F(ComposeAmountsTest, ASwapExchangesLegsFeesAndPercentages) {
  amounts.setPair(cnyToUsd());
  amounts.setFeesOn(true);
  type("100");
  amounts.focusFeePct(FeeSide::out);
  type("1");
  amounts.finishFeePct();
  amounts.focusAmount(AmountSide::feeIn);
  type("3");
  // The caller passes the pair already turned round, with the inverse quote. The amounts change
  // places and the new to leg is held. The fees cross over too: the typed 3 becomes the outgoing
  // fee and is still marked as typed, while the 1 % pin moves to the incoming side, where it is 1
  // of 100.
  amounts.swapLegs({"USD", "CNY", true, true, 1 / 0.14});
  EXPECT_EQ(amounts.amountExpr(), "14");
  EXPECT_EQ(amounts.toAmountExpr(), "100");
  EXPECT_TRUE(amounts.toAmountHeld());
  EXPECT_EQ(amounts.heldRate(), std::nullopt);
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "3");
  EXPECT_TRUE(amounts.feeTyped(FeeSide::out));
  EXPECT_EQ(amounts.feeExpr(FeeSide::in), "1");
  EXPECT_EQ(amounts.pinnedPct(FeeSide::in), 1.0);
}

TEST_F(ComposeAmountsTest, PinnedPercentagesFollowTheirLegs) {
  amounts.setPair(sameCurrency());
  amounts.setFeesOn(true);
  type("100");
  amounts.focusFeePct(FeeSide::out);
  type("1.5");
  EXPECT_EQ(amounts.feeCents(FeeSide::out), 150) << "the fee moves as the percentage is typed";
  amounts.focusAmount(AmountSide::from);
  // Focusing an amount closes the percentage entry but keeps its pin, so the fee follows the new
  // leg: 1.5 % of 200 is 3.00.
  EXPECT_EQ(amounts.pctSide(), std::nullopt);
  type("200");
  EXPECT_EQ(amounts.feeCents(FeeSide::out), 300);

  amounts.focusFeePct(FeeSide::out);
  // 0.001 % of 200 is 0.002, which rounds to no minor unit.
  type("0.001");
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "") << "a fee below one minor unit is empty";
}

TEST_F(ComposeAmountsTest, ATypedFeeKeepsItsShareOfTheLeg) {
  amounts.setPair(sameCurrency());
  amounts.setFeesOn(true);
  type("100");
  amounts.focusAmount(AmountSide::feeOut);
  type("2");
  EXPECT_EQ(amounts.shownFeePct(FeeSide::out), 2.0);
  // Leaving the typed fee turns it into its share, 2 of 100, so 150 gives 3. From then on the fee
  // counts as worked out, not typed.
  amounts.focusAmount(AmountSide::from);
  type("150");
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "3");
  EXPECT_FALSE(amounts.feeTyped(FeeSide::out));

  // Typed while the leg is still empty: no share, the fee stays as typed.
  ComposeAmounts other;
  other.setPair(sameCurrency());
  other.setFeesOn(true);
  // An empty leg gives no share to take, so the fee stays a fixed 2 when the leg later becomes 5.
  other.focusAmount(AmountSide::feeOut);
  other.tapKey("2");
  EXPECT_EQ(other.shownFeePct(FeeSide::out), 0.0);
  other.focusAmount(AmountSide::from);
  other.tapKey("5");
  EXPECT_EQ(other.feeExpr(FeeSide::out), "2");
}

TEST_F(ComposeAmountsTest, TheIncomingFeeOfAPairIsOnTheToLeg) {
  amounts.setPair(cnyToUsd());
  amounts.setFeesOn(true);
  type("100");
  amounts.focusFeePct(FeeSide::in);
  type("1");
  amounts.finishFeePct();
  EXPECT_EQ(amounts.feeCode(FeeSide::in), "USD");
  // 1 % of the 14.00 USD that arrive is 0.14, or 14 minor units; on the from leg it would have
  // been 100.
  EXPECT_EQ(amounts.feeCents(FeeSide::in), 14);
}

TEST_F(ComposeAmountsTest, RememberedPercentagesPinOnlyBlankFeesAndNeverZero) {
  std::vector<std::pair<std::optional<double>, std::optional<double>>> written;
  amounts.onRememberedPcts = [&](std::optional<double> out, std::optional<double> in) { written.emplace_back(out, in); };
  amounts.setPair(sameCurrency());
  amounts.setRemembered(0.5, 0.0);
  type("100");
  // Switching fees on is what pins a remembered percentage: 0.5 % of 100 gives 0.50. The
  // remembered 0 leaves the incoming fee blank.
  amounts.setFeesOn(true);
  EXPECT_EQ(amounts.pinnedPct(FeeSide::out), 0.5);
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "0.5");
  EXPECT_EQ(amounts.pinnedPct(FeeSide::in), std::nullopt) << "a remembered 0 is never applied";
  EXPECT_TRUE(written.empty()) << "pinning the remembered percentages rewrites nothing";

  ComposeAmounts typed;
  typed.setPair(sameCurrency());
  typed.setRemembered(0.5, 0.0);
  typed.tapKey("9");
  typed.setFeesOn(true);
  typed.focusAmount(AmountSide::feeOut);
  typed.tapKey("4");
  // Switching fees off and on again would be the moment for the remembered 0.5 % to return, but
  // the typed 4 stands.
  typed.setFeesOn(false);
  typed.setFeesOn(true);
  EXPECT_EQ(typed.feeExpr(FeeSide::out), "4") << "a fee typed in this entry is not replaced";
}

TEST_F(ComposeAmountsTest, APercentageFormulaIsConfirmedToSixDigitsAndAFailedOneUndone) {
  amounts.setPair(sameCurrency());
  amounts.setFeesOn(true);
  type("100");
  amounts.focusFeePct(FeeSide::out);
  type("1/3");
  EXPECT_FALSE(amounts.confirm());
  EXPECT_EQ(amounts.pctExpr(), "0.333333");
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "0.33");
  amounts.finishRate();

  amounts.focusFeePct(FeeSide::out);
  type("-5");  // an operator extends the shown text: 0.333333-5
  // The formula comes to -4.666667, which no fee can use, so the percentage from before this entry
  // returns and the entry closes.
  amounts.confirm();
  EXPECT_EQ(amounts.pctSide(), std::nullopt);
  EXPECT_EQ(amounts.feeExpr(FeeSide::out), "0.33") << "a negative result is undone";
}

TEST_F(ComposeAmountsTest, ANewCurrencyCutsPlainAmountsAndKeepsFormulas) {
  amounts.setPair({"BTC", std::nullopt, false, false, std::nullopt});
  amounts.setAmountExpr("0.12345678");
  amounts.setPair({"CNY", std::nullopt, false, false, std::nullopt});
  // Takes the codes from before the change, so it runs after setPair() and compares them with the
  // new pair. The eight decimals typed for BTC become the two that CNY has.
  amounts.dropHoldIfPairChanged("BTC", std::nullopt);
  EXPECT_EQ(amounts.amountExpr(), "0.12");
  amounts.setAmountExpr("1/3");
  amounts.setPair({"BTC", std::nullopt, false, false, std::nullopt});
  amounts.dropHoldIfPairChanged("CNY", std::nullopt);
  // A formula has no decimals of its own to shorten, so it is kept whole in either direction.
  EXPECT_EQ(amounts.amountExpr(), "1/3");
}

}  // namespace
}  // namespace voma
