/*
 * Keeps the amounts, exchange rate and fees of an entry consistent while one of them is edited.
 * Keys go to the open percentage entry, else the open rate entry, else the amount side in focus.
 * An outgoing change recalculates the incoming amount unless that was entered itself, and fees
 * with a percentage follow their base. Rate and percentage entries apply as they are typed, keep a
 * snapshot to return to, and must be finished before another field or currency pair takes over.
 */
#include "features/compose/compose_amounts.h"

#include <cmath>
#include <utility>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_input.h"
#include "domain/amounts/amount_paste.h"
#include "domain/amounts/amount_text.h"
#include "domain/amounts/fee_percent.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"
#include "domain/money/fx.h"

namespace voma {
namespace {

// The digits allowed after the decimal point when a percentage is typed.
constexpr int kPercentDigits = 6;

bool positiveFinite(double value) { return std::isfinite(value) && value > 0; }

// Zero and negative results become an empty field, not a written 0.
std::string unitsText(std::int64_t units, const std::optional<std::string>& code) {
  return units > 0 ? compactAmountUnits(units, code) : std::string();
}

}  // namespace

// --- reading -------------------------------------------------------------------

std::optional<std::string> ComposeAmounts::codeOf(AmountSide side) const {
  switch (side) {
    case AmountSide::from: return pair_.fromCode;
    case AmountSide::to: return pair_.toCode;
    case AmountSide::feeOut: return feeCode(FeeSide::out);
    case AmountSide::feeIn: return feeCode(FeeSide::in);
  }
  return std::nullopt;
}

std::optional<std::string> ComposeAmounts::feeCode(FeeSide side) const {
  // The incoming fee uses the incoming currency only when the legs differ in currency; otherwise
  // both fees are in the outgoing one. feeBase makes the same choice, so a fee and its base share
  // a currency.
  return side == FeeSide::in && pair_.cross ? pair_.toCode : pair_.fromCode;
}

std::int64_t ComposeAmounts::cents() const { return evalAmountUnits(amountExpr_, pair_.fromCode); }

std::int64_t ComposeAmounts::toCents() const { return evalAmountUnits(toAmountExpr_, pair_.toCode); }

std::int64_t ComposeAmounts::feeBase(FeeSide side) const {
  return side == FeeSide::in && pair_.cross ? toCents() : cents();
}

std::int64_t ComposeAmounts::feeCents(FeeSide side) const {
  return evalAmountUnits(fees_[index(side)].expr, feeCode(side));
}

double ComposeAmounts::shownFeePct(FeeSide side) const {
  const Fee& fee = fees_[index(side)];
  return shownFeePercent(fee.typed, feeBase(side), feeCents(side), fee.pct);
}

std::optional<std::int64_t> ComposeAmounts::incomingUnits() const {
  // Three answers: nullopt when there is no separate incoming amount, -1 when there is one but it
  // is blank, and otherwise its value, so a typed 0 can be told from an empty field.
  if (!pair_.cross) return std::nullopt;
  if (trimWhiteSpace(toAmountExpr_).empty()) return -1;
  return toCents();
}

std::optional<double> ComposeAmounts::currentForward() const {
  // The forward rate is incoming per outgoing. An incoming amount entered by hand comes first,
  // through the ratio of both amounts: 100 out and 50 in give 0.5. Then comes a held rate, then
  // the quote.
  if (!pair_.cross) return std::nullopt;
  const std::int64_t from = cents();
  const std::int64_t to = toCents();
  if (toAmountHeld_ && from > 0 && to > 0) return unitsRate(from, to, *pair_.fromCode, *pair_.toCode);
  if (heldRate_) return heldRate_;
  return pair_.quote;
}

std::optional<double> ComposeAmounts::shownQuote(RateSide side) const {
  const std::optional<double> rate = currentForward();
  if (!rate || *rate == 0) return std::nullopt;
  // The to side shows the forward rate and the from side its inverse: 0.5 is shown as 0.5 or as 2.
  // Zero is turned away above, before the division, and an inverse too large for a double is
  // refused below.
  const double shown = side == RateSide::from ? 1 / *rate : *rate;
  if (!positiveFinite(shown)) return std::nullopt;
  return shown;
}

const std::string& ComposeAmounts::editedText() const {
  // The percentage entry is asked before the rate entry, as in tapKey, clear and confirm; these
  // must agree, or the keys would act on a field other than the one judged here.
  if (pctSide_) return pct_.expr;
  if (rateSide_) return rate_.expr;
  return activeText();
}

const std::string& ComposeAmounts::activeText() const {
  switch (side_) {
    case AmountSide::to: return toAmountExpr_;
    case AmountSide::feeOut: return fees_[0].expr;
    case AmountSide::feeIn: return fees_[1].expr;
    case AmountSide::from: break;
  }
  return amountExpr_;
}

// --- the legs ------------------------------------------------------------------

void ComposeAmounts::setAmountExpr(std::string expr) {
  amountExpr_ = std::move(expr);
  fresh_ = false;
  applyQuote();
}

void ComposeAmounts::applyQuote(bool dropIfMissing) {
  // A held incoming amount is left alone, and so is the text while a currency is not found; only
  // the fees are then brought up to date.
  if (!toAmountHeld_ && pair_.bothFound) {
    if (!pair_.cross) {
      heldRate_.reset();
    } else if (const std::optional<double> rate = heldRate_ ? heldRate_ : pair_.quote) {
      // A typed rate goes before the quote. With a forward rate of 0.5 and two currencies of two
      // decimals, 10000 units out become 5000 in.
      toAmountExpr_ = unitsText(unitsAtRate(cents(), *rate, pair_.fromCode, pair_.toCode), pair_.toCode);
    } else if (dropIfMissing) {
      // Without a rate the old incoming text stays unless the caller asks for it to be dropped.
      toAmountExpr_.clear();
    }
  }
  syncHeldFees();
}

void ComposeAmounts::applyForward(double rate) {
  if (!positiveFinite(rate)) return;
  heldRate_ = rate;
  // A typed rate replaces a typed incoming amount as the fixed value, so later changes of the
  // outgoing amount recalculate the incoming one.
  toAmountHeld_ = false;
  const std::int64_t from = cents();
  // With nothing to convert the rate is still held, and applyQuote uses it once an amount is
  // entered.
  if (from == 0) return;
  toAmountExpr_ = unitsText(unitsAtRate(from, rate, pair_.fromCode, pair_.toCode), pair_.toCode);
  syncHeldFees();
}

// Expects pair_ to hold the new pair already. A held rate belongs to the two currencies it was
// typed for, so it does not survive a change of either.
void ComposeAmounts::dropHoldIfPairChanged(const std::optional<std::string>& previousFrom,
                                           const std::optional<std::string>& previousTo) {
  if (previousFrom == pair_.fromCode && previousTo == pair_.toCode) return;
  heldRate_.reset();
  fitAmounts();
}

void ComposeAmounts::fitAmounts() {
  amountExpr_ = fitAmountExpr(amountExpr_, currencyDecimals(pair_.fromCode));
  toAmountExpr_ = fitAmountExpr(toAmountExpr_, currencyDecimals(pair_.toCode));
  for (const FeeSide side : {FeeSide::out, FeeSide::in}) {
    fees_[index(side)].expr = fitAmountExpr(fees_[index(side)].expr, currencyDecimals(feeCode(side)));
  }
}

void ComposeAmounts::swapLegs(LegPair swapped) {
  // Must come before the new pair is stored: an open rate is applied through pair_, and in the
  // swapped pair it would mean the opposite direction.
  finishRate();
  pair_ = std::move(swapped);
  if (pair_.cross) {
    std::swap(amountExpr_, toAmountExpr_);
    // Holding the swapped amount keeps the quote from overwriting it. 100 out and 50 in become 50
    // out and 100 in, and the rate now follows from them as 2.
    if (!toAmountExpr_.empty()) toAmountHeld_ = true;
  }
  std::swap(fees_[0], fees_[1]);
  // It was counted in the old direction.
  heldRate_.reset();
  fitAmounts();
}

void ComposeAmounts::fill(bool incoming, const std::string& text) {
  // Without two currencies there is no separate incoming amount, so an incoming fill goes into the
  // outgoing one.
  if (incoming && pair_.cross) {
    toAmountExpr_ = text;
    toAmountHeld_ = true;
    side_ = AmountSide::to;
    syncHeldFees();
  } else {
    amountExpr_ = text;
    applyQuote();
    side_ = AmountSide::from;
  }
  fresh_ = true;
}

// --- keys ------------------------------------------------------------------------

bool ComposeAmounts::tapKey(const std::string& key) {
  // Reports whether the key changed the text of the field it went to, so a refused key gives
  // false.
  if (pctSide_) {
    const std::string before = pct_.expr;
    pushFeePctKey(key);
    return pct_.expr != before;
  }
  if (rateSide_) {
    const std::string before = rate_.expr;
    pushRateKey(key);
    return rate_.expr != before;
  }
  const std::string before = activeText();
  pushKey(key);
  return activeText() != before;
}

void ComposeAmounts::pushKey(const std::string& key) {
  // Works on a copy of the text, so a refused key leaves the amount, the hold and the fees
  // untouched.
  AmountInput input{activeText(), codeOf(side_), fresh_};
  if (!input.pushKey(key)) return;
  fresh_ = input.fresh;
  storeExpr(std::move(input.expr));
}

void ComposeAmounts::storeExpr(std::string text) {
  // Keys, pastes, equals and clear pass through here, so that each side's dependants follow:
  // outgoing sets off the quote, incoming becomes held, and a fee gets a new percentage.
  switch (side_) {
    case AmountSide::from:
      amountExpr_ = std::move(text);
      applyQuote();
      break;
    case AmountSide::to:
      toAmountExpr_ = std::move(text);
      // Also set when the text is cleared, so that the next quote does not refill a field the user
      // emptied.
      toAmountHeld_ = true;
      syncHeldFees();
      break;
    case AmountSide::feeOut:
      setFeeAmount(FeeSide::out, std::move(text));
      break;
    case AmountSide::feeIn:
      setFeeAmount(FeeSide::in, std::move(text));
      break;
  }
}

void ComposeAmounts::focusAmount(AmountSide side) {
  // Ends an open rate or percentage entry while the old side is still in focus; otherwise the next
  // keys would keep going to that entry.
  finishRate();
  side_ = side;
  fresh_ = true;
}

void ComposeAmounts::pasteAmount(const std::string& normalized) {
  storeExpr(normalized);
  fresh_ = false;
}

void ComposeAmounts::equals() {
  const std::string& text = activeText();
  // A plain number needs no evaluation; a formula such as 12+3 is replaced by its result, 15, in
  // the side's currency.
  if (isPlainAmountExpr(text)) return;
  const std::optional<std::string> code = codeOf(side_);
  storeExpr(compactAmountUnits(evalAmountUnits(text, code), code));
  fresh_ = true;
}

void ComposeAmounts::clear() {
  if (pctSide_) {
    pct_.expr.clear();
    pct_.fresh = false;
    // Marked as touched, so that finishing acts on the emptied text instead of treating the entry
    // as merely looked at.
    pctTouched_ = true;
    syncFeePctLive();
  } else if (!rateSide_) {
    storeExpr("");
    fresh_ = false;
  } else {
    rate_.expr.clear();
    rate_.fresh = false;
    rateTouched_ = true;
    syncRateLive();
  }
}

// True only for a plain amount with no rate or percentage entry open. On a formula the first press
// works it out and gives false, and the second gives true.
bool ComposeAmounts::confirm() {
  if (pctSide_) {
    if (isPlainAmountExpr(pct_.expr)) {
      finishFeePct();
    } else {
      commitFeePctFormula();
    }
    return false;
  }
  if (rateSide_) {
    if (isPlainAmountExpr(rate_.expr)) {
      finishRate();
    } else {
      commitRateFormula();
    }
    return false;
  }
  if (isPlainAmountExpr(activeText())) return true;
  equals();
  return false;
}

bool ComposeAmounts::padEquals() const { return !isPlainAmountExpr(editedText()); }

// --- rate entry --------------------------------------------------------------------

bool ComposeAmounts::focusRate(RateSide side) {
  if (rateSide_ == side) return true;
  // Comes before the rate is read, since finishing the other side's entry may change that rate. It
  // also means the earlier entry is closed even when false is returned.
  finishRate();
  const std::optional<double> shown = shownQuote(side);
  if (!shown) return false;
  beginRate(side);
  rate_.expr = compactRate(*shown, rateDigits());
  rate_.fresh = true;
  // Opening the field is not an edit. The text may be rounded, and finishing untouched must not
  // recalculate the incoming amount from it.
  rateTouched_ = false;
  return true;
}

void ComposeAmounts::beginRate(RateSide side) {
  // Taken before the first edit, because live typing overwrites all three values.
  rateUndo_ = {toAmountExpr_, toAmountHeld_, heldRate_};
  rateSide_ = side;
  rate_.fractionDigits = rateDigits();
}

void ComposeAmounts::pushRateKey(const std::string& key) {
  rate_.fractionDigits = rateDigits();
  if (!rate_.push(key)) return;
  rateTouched_ = true;
  syncRateLive();
}

// Brings either side to the forward direction: 2 typed on the from side is applied as 0.5.
void ComposeAmounts::followRate(RateSide side, double typed) { applyForward(side == RateSide::to ? typed : 1 / typed); }

void ComposeAmounts::syncRateLive() {
  // An unfinished formula is left alone until it is confirmed; applying it at each key would make
  // the incoming amount jump.
  if (!rateSide_ || !isPlainAmountExpr(rate_.expr)) return;
  if (const std::optional<double> typed = resolvedRate(rate_.expr, rateDigits())) {
    followRate(*rateSide_, *typed);
  } else {
    // A plain text that gives no rate brings back the values from before the entry, but the field
    // stays open for more typing.
    restoreRateUndo();
  }
}

void ComposeAmounts::commitRateFormula() {
  if (!rateSide_) return;
  const std::optional<double> typed = evalPositiveRate(rate_.expr, rateDigits());
  // A formula without a positive result undoes the entry and closes it. A good one stays open,
  // showing its result.
  if (!typed) {
    restoreRateUndo();
    clearRateFocus();
    return;
  }
  rate_.expr = compactRate(*typed, rateDigits());
  rate_.fresh = true;
  rateTouched_ = true;
  followRate(*rateSide_, *typed);
}

void ComposeAmounts::finishRate() {
  // Closes a percentage entry too, so callers need this one call before moving to another field.
  if (pctSide_) finishFeePct();
  if (!rateSide_) return;
  if (rateTouched_) {
    if (const std::optional<double> typed = resolvedRate(rate_.expr, rateDigits())) {
      followRate(*rateSide_, *typed);
      // Reported when the entry ends, not while typing, and as the forward rate: 2 typed on the
      // from side arrives as 0.5.
      if (heldRate_ && onRateTyped) onRateTyped(*heldRate_);
    } else {
      restoreRateUndo();
    }
  }
  clearRateFocus();
}

bool ComposeAmounts::pasteRate(RateSide side, const std::string& prepared) {
  if (rateSide_ != side) {
    finishRate();
    // As in focusRate, a side without a rate to show takes no entry. If the side is already open,
    // its first snapshot is kept, so an undo still goes back to before the edit.
    if (!shownQuote(side)) return false;
    beginRate(side);
  }
  rate_.expr = prepared;
  rate_.fresh = false;
  rateTouched_ = true;
  syncRateLive();
  return true;
}

void ComposeAmounts::restoreRateUndo() {
  toAmountExpr_ = rateUndo_.toExpr;
  toAmountHeld_ = rateUndo_.toHeld;
  heldRate_ = rateUndo_.rate;
  // The incoming amount may have changed back, and with two currencies it is the base of the
  // incoming fee.
  syncHeldFees();
}

void ComposeAmounts::clearRateFocus() {
  rateSide_.reset();
  rate_.expr.clear();
  rate_.fresh = false;
  rateTouched_ = false;
}

// --- fees ------------------------------------------------------------------------------

void ComposeAmounts::setFeesOn(bool on) {
  if (on == feesOn_) return;
  if (!on) {
    // A percentage still being typed is applied first, so that the one remembered next is the
    // latest.
    finishFeePct();
    rememberFeePcts();
    feesOn_ = false;
    // Focus may not stay on a fee that is switched off, or keys would go on changing it. The fee
    // values themselves are kept.
    if (side_ == AmountSide::feeOut || side_ == AmountSide::feeIn) side_ = AmountSide::from;
    return;
  }
  feesOn_ = true;
  applyRememberedFeePcts();
}

void ComposeAmounts::setRemembered(std::optional<double> outPct, std::optional<double> inPct) {
  // Changes no current fee; the values are used the next time fees are switched on.
  remembered_ = {outPct, inPct};
}

void ComposeAmounts::syncHeldFees() {
  applyPinnedFee(FeeSide::out);
  applyPinnedFee(FeeSide::in);
}

void ComposeAmounts::applyPinnedFee(FeeSide side) {
  Fee& fee = fees_[index(side)];
  // Skips a fee whose amount or percentage is in focus, so typing is not overwritten, and one
  // without a percentage. Others follow their base: 1.5 percent of 20000 units gives 300.
  if (pctSide_ == side || side_ == amountSideOf(side) || !fee.pct) return;
  fee.expr = unitsText(feeCentsForPercent(feeBase(side), *fee.pct), feeCode(side));
  fee.typed = false;
}

void ComposeAmounts::setFeeAmount(FeeSide side, std::string expr) {
  fees_[index(side)].expr = std::move(expr);
  noteFeePercent(side);
}

void ComposeAmounts::noteFeePercent(FeeSide side) {
  Fee& fee = fees_[index(side)];
  const std::int64_t base = feeBase(side);
  // A typed fee is turned into a percentage so that it can follow the amount: 300 on a base of
  // 20000 gives 1.5, and a base of 40000 later makes it 600. Without a positive base there is no
  // percentage, and the typed amount stays.
  fee.pct = base < 1 ? std::nullopt : std::optional<double>(derivedFeePercent(base, feeCents(side)));
  fee.typed = true;
  rememberFeePcts();
}

void ComposeAmounts::applyFeePct(FeeSide side, double percent) {
  // Zero is accepted: it empties the fee text but is kept as a percentage of 0.
  if (!std::isfinite(percent) || percent < 0) return;
  Fee& fee = fees_[index(side)];
  fee.expr = unitsText(feeCentsForPercent(feeBase(side), percent), feeCode(side));
  fee.pct = percent;
  fee.typed = false;
  rememberFeePcts();
}

std::optional<double> ComposeAmounts::pctToRemember(FeeSide side) const {
  const Fee& fee = fees_[index(side)];
  // An untouched, empty fee has nothing to remember, which is different from a typed zero.
  if (!fee.typed && !fee.pct && feeCents(side) <= 0) return std::nullopt;
  if (fee.pct) return fee.pct;
  const std::int64_t base = feeBase(side);
  // Covers a fee typed before its base: no percentage could be worked out then, but it can once
  // the amount is there.
  if (base > 0) return derivedFeePercent(base, feeCents(side));
  return std::nullopt;
}

void ComposeAmounts::rememberFeePcts() {
  const std::optional<double> out = pctToRemember(FeeSide::out);
  const std::optional<double> in = pctToRemember(FeeSide::in);
  // A side without a percentage keeps its earlier remembered value, and the callback receives both
  // sides together.
  if (!out && !in) return;
  if (out) remembered_[0] = out;
  if (in) remembered_[1] = in;
  if (onRememberedPcts) onRememberedPcts(remembered_[0], remembered_[1]);
}

void ComposeAmounts::applyRememberedFeePcts() {
  bool pinned = false;
  for (const FeeSide side : {FeeSide::out, FeeSide::in}) {
    Fee& fee = fees_[index(side)];
    const std::optional<double> remembered = remembered_[index(side)];
    // Fills untouched fees only. A remembered zero is passed over, so the field stays blank.
    if (!remembered || *remembered <= 0 || fee.pct || fee.typed || !fee.expr.empty()) continue;
    fee.pct = remembered;
    fee.typed = false;
    pinned = true;
  }
  if (pinned) syncHeldFees();
}

// --- fee percentage entry ----------------------------------------------------------

void ComposeAmounts::beginFeePct(FeeSide side) {
  // Keeps the whole fee, including its percentage and whether it was typed, so that an undo
  // restores how it behaves and not just its text.
  pctUndo_ = fees_[index(side)];
  pctSide_ = side;
  pct_.fractionDigits = kPercentDigits;
}

void ComposeAmounts::focusFeePct(FeeSide side) {
  if (pctSide_ == side) return;
  // Finished before the percentage is read, since an open rate may still change the incoming
  // amount it is measured against.
  finishRate();
  const double shown = shownFeePct(side);
  beginFeePct(side);
  pct_.expr = compactPercent(shown);
  pct_.fresh = true;
  // Leaving without typing must keep the exact fee amount, not recalculate it from the shown
  // percentage.
  pctTouched_ = false;
}

void ComposeAmounts::pushFeePctKey(const std::string& key) {
  if (!pct_.push(key)) return;
  pctTouched_ = true;
  syncFeePctLive();
}

void ComposeAmounts::syncFeePctLive() {
  // As with the rate, a formula waits for confirmation, while a plain number changes the fee at
  // each key.
  if (!pctSide_ || !isPlainAmountExpr(pct_.expr)) return;
  if (const std::optional<double> percent = resolvedPercent(pct_.expr)) {
    applyFeePct(*pctSide_, *percent);
  } else {
    restoreFeePctUndo();
  }
}

void ComposeAmounts::commitFeePctFormula() {
  if (!pctSide_) return;
  const std::optional<double> percent = resolvedPercent(pct_.expr);
  if (!percent) {
    // Must come before the focus is cleared, because the undo finds its fee through pctSide_.
    restoreFeePctUndo();
    clearFeePctFocus();
    return;
  }
  pct_.expr = compactPercent(*percent);
  pct_.fresh = true;
  pctTouched_ = true;
  applyFeePct(*pctSide_, *percent);
}

void ComposeAmounts::finishFeePct() {
  if (!pctSide_) return;
  // An entry that was opened but not edited changes nothing.
  if (pctTouched_) {
    if (const std::optional<double> percent = resolvedPercent(pct_.expr)) {
      applyFeePct(*pctSide_, *percent);
    } else {
      restoreFeePctUndo();
    }
  }
  clearFeePctFocus();
}

void ComposeAmounts::pasteFeePct(FeeSide side, const std::string& prepared) {
  if (pctSide_ != side) {
    finishRate();
    // Begun only when the side is not open yet, so pasting over a half-typed percentage keeps the
    // original snapshot.
    beginFeePct(side);
  }
  pct_.expr = prepared;
  pct_.fresh = false;
  pctTouched_ = true;
  syncFeePctLive();
}

void ComposeAmounts::restoreFeePctUndo() {
  if (!pctSide_) return;
  fees_[index(*pctSide_)] = pctUndo_;
}

void ComposeAmounts::clearFeePctFocus() {
  pctSide_.reset();
  pct_.expr.clear();
  pct_.fresh = false;
  pctTouched_ = false;
}

void ComposeAmounts::reset() {
  // Open entries are dropped, not finished, so nothing half typed is applied or reported. The
  // currency pair and the remembered percentages stay for the next entry.
  clearRateFocus();
  clearFeePctFocus();
  amountExpr_.clear();
  toAmountExpr_.clear();
  toAmountHeld_ = false;
  heldRate_.reset();
  side_ = AmountSide::from;
  fresh_ = false;
  feesOn_ = false;
  fees_ = {};
}

}  // namespace voma
