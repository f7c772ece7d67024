// The entry sheet's amount area: the legs, rates, fees and their readouts, the
// keys and pastes that reach them, and the accounts of a transfer.
#include <QClipboard>
#include <cmath>
#include <QGuiApplication>

#include "domain/amounts/amount_paste.h"
#include "domain/amounts/amount_text.h"
#include "domain/amounts/entry_memory_store.h"
#include "domain/amounts/fee_percent.h"
#include "domain/money/currencies.h"
#include "domain/money/fx.h"
#include "features/compose/compose_sheet.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

constexpr int kNoticeMs = 2000;

QString text(const std::string& value) { return QString::fromStdString(value); }

// Sides reach the sheet as plain ints. One outside 0 to 3 gives nullopt: focusAmount then does
// nothing, while paste stays on the side already being edited.
std::optional<AmountSide> amountSideOf(int side) {
  if (side < 0 || side > 3) return std::nullopt;
  return static_cast<AmountSide>(side);
}

// Only 0 picks the from side. Any other number, -1 included, falls to the to side; feeSideOf
// treats its sides the same way, with out for 0.
RateSide rateSideOf(int side) { return side == 0 ? RateSide::from : RateSide::to; }
FeeSide feeSideOf(int side) { return side == 0 ? FeeSide::out : FeeSide::in; }

// The percentage signs a pasted percentage may carry.
std::string withoutPercentSigns(QString pasted) {
  // Signs are removed wherever they stand in the text, both the ASCII one and the full-width
  // U+FF05, so "12%" becomes "12" before the number is parsed.
  pasted.remove(QChar(u'%')).remove(QChar(u'\uFF05'));
  return pasted.toStdString();
}

}  // namespace

// --- the accounts as the amounts see them -----------------------------------------

LegPair ComposeSheet::legPair() const {
  LegPair pair;
  // A reimbursement has no account: its amount follows the 2-decimal rules.
  if (docKind_ == BookDocKind::reimburse) return pair;
  pair.fromCode = currencyOf(accountId_);
  // Of the documents only a collection has a second leg, the deposit account.
  if (docKind_ ? docKind_ != BookDocKind::collect : type_ != TxType::transfer) return pair;
  pair.toCode = currencyOf(toAccountId_);
  pair.bothFound = pair.fromCode && pair.toCode;
  // bothFound has to be tested first, because the comparison dereferences both codes.
  pair.cross = pair.bothFound && *pair.fromCode != *pair.toCode;
  // The quote is looked up only for two different currencies, so a pair in one currency keeps its
  // default quote.
  if (pair.cross && state_) pair.quote = fxQuote(*pair.fromCode, *pair.toCode, state_->fxOf(state_->currentBookId));
  return pair;
}

// The order matters: the pair is refreshed first so the hold is judged against the new accounts,
// and the hold is judged before the quote, so a to amount whose hold was just dropped gets
// recalculated while one still held stays as it is.
void ComposeSheet::afterAccountsChanged(const std::optional<std::string>& previousFrom,
                                        const std::optional<std::string>& previousTo) {
  refreshPair();
  amounts_.dropHoldIfPairChanged(previousFrom, previousTo);
  if (!amounts_.toAmountHeld()) amounts_.applyQuote(true);
}

// A rate typed by a member who manages the book becomes the book's manual rate.
void ComposeSheet::storeHeldRate(double rate) {
  if (!state_ || !state_->members().managesBook(state_->currentBookId)) return;
  const LegPair& pair = amounts_.pair();
  if (!pair.bothFound) return;
  const std::string base = state_->book().baseCurrency;
  // The typed rate runs between the two legs, while the book's rates are tied to its base
  // currency, so it is converted first. The conversion also names the currency the manual rate is
  // stored under; when it yields nothing, the book's rates stay untouched.
  const std::optional<CrossManualFx> manual =
      manualFxFromCross(base, *pair.fromCode, state_->fxOf(state_->currentBookId), *pair.toCode, rate);
  if (manual) state_->setup().setManualFx(manual->code, manual->rate);
}

void ComposeSheet::storeRememberedPcts(std::optional<double> outPct, std::optional<double> inPct) {
  // The two percentages are written together: with 0.5 out and no in, 0.5 and 0 are stored. With
  // neither given nothing is written, so the remembered pair survives.
  if (!state_ || openBookId_.empty() || (!outPct && !inPct)) return;
  EntryMemoryStore(state_->preferences()).writeFeePct(openBookId_, outPct.value_or(0), inPct.value_or(0));
}

// --- what the area shows ------------------------------------------------------------

QString ComposeSheet::formula() const {
  // Empty while a rate or a percentage is being typed; padFormula shows the edited text in those
  // cases too.
  if (amounts_.rateSide() || amounts_.pctSide()) return {};
  return text(amountFormulaDisplay(amounts_.editedText()));
}

QString ComposeSheet::padFormula() const { return text(amountFormulaDisplay(amounts_.editedText())); }

// A known currency reads as its localized name and then the code, an unknown one as the bare code,
// and a missing one as an empty string.
QString ComposeSheet::currencyLabel(const std::optional<std::string>& code) const {
  if (!code) return {};
  const WorldCurrency* currency = currencyByCode(*code);
  if (!currency) return text(*code);
  return text(std::string(currency->nameOf(localeName_.toStdString()))) + QLatin1Char(' ') + text(*code);
}

QString ComposeSheet::fromCurrencyLabel() const { return currencyLabel(amounts_.pair().fromCode); }

QString ComposeSheet::toCurrencyLabel() const { return currencyLabel(amounts_.pair().toCode); }

QString ComposeSheet::toAmountText() const {
  return text(formatComposeAmount(amounts_.toCents(), amounts_.pair().toCode));
}

QString ComposeSheet::toFormula() const { return text(amountFormulaDisplay(amounts_.toAmountExpr())); }

int ComposeSheet::rateSide() const { return amounts_.rateSide() ? static_cast<int>(*amounts_.rateSide()) : -1; }

// "Rate ≈ 0.14" under a leg, or the rate as typed; empty while the leg shows none.
QString ComposeSheet::rateText(RateSide side) const {
  const QString label = texts().pick("Rate ", "Курс ", "折算汇率 ");
  // The side being typed is handled before the checks below, so its line stays visible even when
  // both amounts are zero.
  if (amounts_.rateSide() == side) {
    const std::string& typed = amounts_.rateExpr();
    // An empty result means the leg shows no rate, so a zero-width space stands in until the first
    // digit is typed.
    return label + (typed.empty() ? QString(QChar(0x200B)) : text(typed));
  }
  if (!amounts_.pair().cross || (amounts_.cents() < 1 && amounts_.toCents() < 1)) return {};
  const std::optional<double> rate = amounts_.shownQuote(side);
  if (!rate) return {};
  const LegPair& pair = amounts_.pair();
  // legPair sets cross only when both codes are present, which is what allows the two dereferences
  // here.
  return label + text(formatFxApprox(*rate, fxNeedsFine(*pair.fromCode, *pair.toCode)));
}

// "Rate ≈ 7.000000 · In base currency 105.00" under the amount of an expense or
// an income in a currency other than the book's; empty when there is no rate.
QString ComposeSheet::rateLine() const {
  if (!state_ || docKind_ || type_ == TxType::transfer) return {};
  const std::optional<std::string> code = currencyOf(accountId_);
  const std::string base = state_->book().baseCurrency;
  if (!code || *code == base) return {};
  const std::optional<double> rate = fxQuote(*code, base, state_->fxOf(state_->currentBookId));
  if (!rate) return {};
  // The amount is in the smallest units of its currency, and unitsScale adjusts them to those of
  // the base. With a scale of 1, 1500 units at a rate of 7 give 10500, shown as 105.00 in a
  // two-decimal currency.
  const double value = static_cast<double>(amounts_.cents()) * *rate * unitsScale(*code, base);
  // llround has no defined result beyond the 64-bit range, which ends near 9.22e18, so infinite,
  // NaN and huge values are dropped before it is called.
  if (!std::isfinite(value) || std::abs(value) >= 9.0e18) return {};
  const AppLocalizations& t = texts();
  return t.pick("Rate", "Курс", "汇率") + QLatin1Char(' ') + text(formatFxApprox(*rate)) + QStringLiteral(" · ") +
         t.pick("In base currency", "В основной валюте", "折合本位币") + QLatin1Char(' ') +
         text(formatComposeAmount(std::llround(value), base));
}

int ComposeSheet::feePctSide() const { return amounts_.pctSide() ? static_cast<int>(*amounts_.pctSide()) : -1; }

QString ComposeSheet::feeText(FeeSide side) const {
  return text(formatComposeAmount(amounts_.feeCents(side), amounts_.feeCode(side)));
}

QString ComposeSheet::feePctText(FeeSide side) const {
  if (amounts_.pctSide() == side) {
    const std::string& typed = amounts_.pctExpr();
    return (typed.empty() ? QString(QChar(0x200B)) : text(typed)) + QLatin1Char('%');
  }
  return text(compactPercent(amounts_.shownFeePct(side))) + QLatin1Char('%');
}

// What actually leaves the from account: the amount and its fee; empty without a fee.
QString ComposeSheet::actualOutText() const {
  const std::int64_t fee = amounts_.feeCents(FeeSide::out);
  if (!showFees() || fee <= 0) return {};
  return text(formatComposeAmount(amounts_.cents() + fee, amounts_.pair().fromCode));
}

// What actually arrives: the leg it rides on less its fee; empty without a fee.
QString ComposeSheet::actualInText() const {
  const std::int64_t fee = amounts_.feeCents(FeeSide::in);
  if (!showFees() || fee <= 0) return {};
  const std::int64_t leg = amounts_.feeBase(FeeSide::in);
  // A fee larger than its leg shows zero, not a negative arrival: 30 units less a fee of 50 give
  // 0.
  return text(formatComposeAmount(std::max<std::int64_t>(0, leg - fee), amounts_.feeCode(FeeSide::in)));
}

QString ComposeSheet::balanceText(const std::optional<std::string>& accountId) const {
  if (!state_ || !accountId || !state_->members().canSeeBalance()) return {};
  const std::optional<Account> account = state_->account(*accountId);
  if (!account) return {};
  const std::int64_t balance = state_->setup().accountBalance(*account);
  // The magnitude is formatted alone and the minus is put in front afterwards, so the formatter
  // gets no negative balance.
  const std::string amount = formatComposeAmount(balance < 0 ? -balance : balance, account->currency);
  return (balance < 0 ? QStringLiteral("-") : QString()) + text(amount) + QLatin1Char(' ') + text(account->currency);
}

// These are the same conditions fillAll checks before it acts. A negative balance counts as
// fillable, a zero one does not.
bool ComposeSheet::fillable(const std::optional<std::string>& accountId) const {
  if (!state_ || !accountId || !state_->members().canSeeBalance()) return false;
  const std::optional<Account> account = state_->account(*accountId);
  return account && state_->setup().accountBalance(*account) != 0;
}

// --- keys -------------------------------------------------------------------------------

void ComposeSheet::pressKey(const QString& key) {
  refreshPair();
  // Unlike the other handlers, this one signals only when the key had an effect, as reported by
  // tapKey.
  if (amounts_.tapKey(key.toStdString())) emit changed();
}

bool ComposeSheet::confirm() {
  refreshPair();
  const bool collapse = amounts_.confirm();
  emit changed();
  return collapse;
}

void ComposeSheet::clearAmount() {
  refreshPair();
  amounts_.clear();
  emit changed();
}

void ComposeSheet::focusAmount(int side) {
  const std::optional<AmountSide> chosen = amountSideOf(side);
  if (!chosen) return;
  refreshPair();
  amounts_.focusAmount(*chosen);
  pickTarget_ = ComposePickTarget::none;
  emit changed();
}

std::optional<QString> ComposeSheet::clipboardText() const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  return clipboard->text();
}

// The side is focused before the text is parsed, because the currency of the focused side decides
// how many decimals the paste may carry.
void ComposeSheet::paste(int side) {
  refreshPair();
  if (const std::optional<AmountSide> chosen = amountSideOf(side)) amounts_.focusAmount(*chosen);
  const QString pasted = clipboardText().value_or(QString());
  const std::optional<std::string> amount =
      normalizeAmountPaste(pasted.toStdString(), currencyDecimals(amounts_.codeOf(amounts_.side())));
  if (!amount) {
    emit notice(texts().pick("Can't read this amount", "Не удалось распознать сумму", "无法识别这个金额"),
                QStringLiteral("failure"), kNoticeMs);
    // The focus may have moved already, so the change is signalled even though the amount was
    // refused. pasteRate and pasteFeePct parse before they touch a side and can return without it.
    emit changed();
    return;
  }
  amounts_.pasteAmount(*amount);
  emit changed();
}

// --- rates and percentages --------------------------------------------------------------

void ComposeSheet::focusRate(int side) {
  refreshPair();
  // The rate side may decline the focus, and then the open picker target is kept.
  if (amounts_.focusRate(rateSideOf(side))) pickTarget_ = ComposePickTarget::none;
  emit changed();
}

void ComposeSheet::pasteRate(int side) {
  refreshPair();
  const QString pasted = clipboardText().value_or(QString());
  const std::optional<std::string> rate = prepareRatePaste(pasted.toStdString(), amounts_.rateDigits());
  if (!rate) {
    emit notice(texts().pick("Can't read this amount", "Не удалось распознать сумму", "无法识别这个金额"),
                QStringLiteral("failure"), kNoticeMs);
    return;
  }
  if (amounts_.pasteRate(rateSideOf(side), *rate)) pickTarget_ = ComposePickTarget::none;
  emit changed();
}

void ComposeSheet::focusFeePct(int side) {
  refreshPair();
  amounts_.focusFeePct(feeSideOf(side));
  pickTarget_ = ComposePickTarget::none;
  emit changed();
}

void ComposeSheet::pasteFeePct(int side) {
  refreshPair();
  const std::optional<std::string> percent =
      prepareRatePaste(withoutPercentSigns(clipboardText().value_or(QString())));
  if (!percent) {
    emit notice(texts().pick("Can't read this amount", "Не удалось распознать сумму", "无法识别这个金额"),
                QStringLiteral("failure"), kNoticeMs);
    return;
  }
  amounts_.pasteFeePct(feeSideOf(side), *percent);
  pickTarget_ = ComposePickTarget::none;
  emit changed();
}

void ComposeSheet::finishEntry() {
  // With neither a rate nor a percentage open there is nothing to close, and no change is
  // signalled. finishRate is used for both kinds of entry.
  if (!amounts_.rateSide() && !amounts_.pctSide()) return;
  refreshPair();
  amounts_.finishRate();
  emit changed();
}

void ComposeSheet::setFeesOn(bool on) {
  refreshPair();
  // Turning fees on works only while feeChip() allows it; turning them off always goes through.
  amounts_.setFeesOn(on && feeChip());
  emit changed();
}

// --- the accounts of a transfer -------------------------------------------------------

void ComposeSheet::swapAccounts() {
  if (!canSwap()) return;
  refreshPair();
  // An open rate or percentage is closed while the accounts still stand in their old order. Only
  // then are the ids exchanged, and legPair() must be read after that, so that swapLegs receives
  // the reversed pair.
  amounts_.finishRate();
  std::swap(accountId_, toAccountId_);
  amounts_.swapLegs(legPair());
  emit changed();
}

void ComposeSheet::fillAll(bool incoming) {
  if (!state_ || !state_->members().canSeeBalance()) return;
  const std::optional<std::string>& id = incoming ? toAccountId_ : accountId_;
  const std::optional<Account> account = id ? state_->account(*id) : std::nullopt;
  if (!account) return;
  const std::int64_t balance = state_->setup().accountBalance(*account);
  // Every refusal comes before finishRate, so a fill that cannot happen leaves a half-typed rate
  // as it was.
  if (balance == 0) return;
  refreshPair();
  amounts_.finishRate();
  // The size of the balance is filled without its sign: an account at -5000 units fills 5000.
  amounts_.fill(incoming, compactAmountUnits(balance < 0 ? -balance : balance, account->currency));
  emit changed();
}

}  // namespace voma
