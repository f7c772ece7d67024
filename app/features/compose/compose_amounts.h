#pragma once
// The amounts of the entry sheet and everything that edits them: the entry's
// amount (the from leg), the incoming amount of a transfer between currencies
// (the to leg) tied to it by a rate, the outgoing and incoming fee with their
// pinned percentages, and the inline entry of a rate or a fee percentage. The
// sheet tells it about the chosen accounts (`LegPair`) and hears from it when a
// typed rate should be stored in the book or the fee percentages remembered.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "domain/amounts/rate_text.h"

namespace voma {

// Which amount the keys edit.
enum class AmountSide { from, to, feeOut, feeIn };
// Whose rate readout is typed into: the from leg takes the inverse rate.
enum class RateSide { from, to };
// The outgoing fee (on the from leg) or the incoming fee (on the to leg).
enum class FeeSide { out, in };

// What the sheet knows of its two accounts.
struct LegPair {
  std::optional<std::string> fromCode;  // none: the 2-decimal rules
  std::optional<std::string> toCode;
  bool bothFound = false;  // a transfer-like entry whose two accounts exist
  bool cross = false;      // ... and whose currencies differ
  std::optional<double> quote;  // the book's rate from → to
};

class ComposeAmounts {
 public:
  // A rate entry ended with a rate of the user's: the sheet may store it in the book.
  std::function<void(double heldRate)> onRateTyped;
  // The remembered percentages changed: the sheet stores them for the book.
  std::function<void(std::optional<double> outPct, std::optional<double> inPct)> onRememberedPcts;

  void setPair(LegPair pair) { pair_ = std::move(pair); }
  const LegPair& pair() const { return pair_; }

  // --- reading ---------------------------------------------------------------
  const std::string& amountExpr() const { return amountExpr_; }
  const std::string& toAmountExpr() const { return toAmountExpr_; }
  const std::string& feeExpr(FeeSide side) const { return fees_[index(side)].expr; }
  bool toAmountHeld() const { return toAmountHeld_; }
  std::optional<double> heldRate() const { return heldRate_; }
  AmountSide side() const { return side_; }
  bool fresh() const { return fresh_; }
  bool feesOn() const { return feesOn_; }
  std::optional<double> pinnedPct(FeeSide side) const { return fees_[index(side)].pct; }
  bool feeTyped(FeeSide side) const { return fees_[index(side)].typed; }
  std::optional<RateSide> rateSide() const { return rateSide_; }
  const std::string& rateExpr() const { return rate_.expr; }
  std::optional<FeeSide> pctSide() const { return pctSide_; }
  const std::string& pctExpr() const { return pct_.expr; }

  std::optional<std::string> codeOf(AmountSide side) const;
  std::optional<std::string> feeCode(FeeSide side) const;
  std::int64_t cents() const;
  std::int64_t toCents() const;
  std::int64_t feeBase(FeeSide side) const;
  std::int64_t feeCents(FeeSide side) const;
  double shownFeePct(FeeSide side) const;
  // The to leg to save: none without a pair between currencies, −1 when it is empty.
  std::optional<std::int64_t> incomingUnits() const;
  // The rate in force: implied by two held legs, else held, else the book's.
  std::optional<double> currentForward() const;
  // The rate a leg's readout shows (the from leg shows the inverse).
  std::optional<double> shownQuote(RateSide side) const;
  int rateDigits() const { return rateFractionDigits(pair_.fromCode, pair_.toCode); }
  // The text the keys are editing: a percentage, a rate or the active amount.
  const std::string& editedText() const;

  // --- the legs ----------------------------------------------------------------
  void setAmountExpr(std::string expr);
  // The to leg follows the from leg unless it is held; pinned fees follow.
  void applyQuote(bool dropIfMissing = false);
  void applyForward(double rate);
  // After the accounts changed: a new currency on either side forgets the held
  // rate and cuts the typed amounts to the new decimals.
  void dropHoldIfPairChanged(const std::optional<std::string>& previousFrom,
                             const std::optional<std::string>& previousTo);
  void fitAmounts();
  // After the two accounts changed places (the pair as it is now).
  void swapLegs(LegPair swapped);
  // A whole balance into the to leg (incoming of a pair between currencies) or the from leg.
  void fill(bool incoming, const std::string& text);
  // The to leg stays as typed (or empty) whatever the rate: a draft that names it.
  void holdToAmount() { toAmountHeld_ = true; }

  // --- keys ----------------------------------------------------------------------
  // Routes a key name to the percentage, the rate or the active amount.
  bool tapKey(const std::string& key);
  void focusAmount(AmountSide side);
  // A pasted text already read as an amount into a side (or the active one).
  void pasteAmount(const std::string& normalized);
  void equals();
  // The pad's clear key: empties what the keys edit.
  void clear();
  // Confirm, Enter or "=": true when the pad should close.
  bool confirm();
  bool padEquals() const;

  // --- rate entry ----------------------------------------------------------------
  // False when the leg shows no rate to type into.
  bool focusRate(RateSide side);
  // Ends any rate or percentage entry, applying a typed value or undoing it.
  void finishRate();
  // A pasted rate (already cleaned): false when that leg has no rate to replace.
  bool pasteRate(RateSide side, const std::string& prepared);

  // --- fees ------------------------------------------------------------------------
  void setFeesOn(bool on);
  void setRemembered(std::optional<double> outPct, std::optional<double> inPct);
  void focusFeePct(FeeSide side);
  void finishFeePct();
  void pasteFeePct(FeeSide side, const std::string& prepared);
  void setFeeAmount(FeeSide side, std::string expr);
  // Keeps the current percentages as the book's remembered ones.
  void rememberFeePcts();

  // A new entry: amounts, fees, holds and entries cleared; the remembered
  // percentages stay.
  void reset();

 private:
  struct Fee {
    std::string expr;
    bool typed = false;
    std::optional<double> pct;
  };
  struct RateUndo {
    std::string toExpr;
    bool toHeld = false;
    std::optional<double> rate;
  };
  static std::size_t index(FeeSide side) { return side == FeeSide::out ? 0 : 1; }
  static AmountSide amountSideOf(FeeSide side) { return side == FeeSide::out ? AmountSide::feeOut : AmountSide::feeIn; }

  void pushKey(const std::string& key);
  void storeExpr(std::string text);
  const std::string& activeText() const;
  void syncHeldFees();
  void applyPinnedFee(FeeSide side);
  void noteFeePercent(FeeSide side);
  void applyFeePct(FeeSide side, double percent);
  std::optional<double> pctToRemember(FeeSide side) const;
  void applyRememberedFeePcts();
  void followRate(RateSide side, double typed);
  void pushRateKey(const std::string& key);
  void syncRateLive();
  void commitRateFormula();
  void restoreRateUndo();
  void clearRateFocus();
  void beginRate(RateSide side);
  void pushFeePctKey(const std::string& key);
  void syncFeePctLive();
  void commitFeePctFormula();
  void restoreFeePctUndo();
  void clearFeePctFocus();
  void beginFeePct(FeeSide side);

  LegPair pair_;
  std::string amountExpr_, toAmountExpr_;
  bool toAmountHeld_ = false;
  std::optional<double> heldRate_;
  AmountSide side_ = AmountSide::from;
  bool fresh_ = false;

  bool feesOn_ = false;
  std::array<Fee, 2> fees_;
  std::array<std::optional<double>, 2> remembered_;

  std::optional<RateSide> rateSide_;
  RateTyping rate_;
  bool rateTouched_ = false;
  RateUndo rateUndo_;

  std::optional<FeeSide> pctSide_;
  RateTyping pct_;
  bool pctTouched_ = false;
  Fee pctUndo_;
};

}  // namespace voma
