/*
 * Turns the picker's inputs and the search text into one flat list of headers, gaps and currency
 * tiles, and reads and writes manual rates through the app state. A change of an input, a new
 * search text or a call from the state follower leads to the same full rebuild, which replaces the
 * list and then signals it. The rate dialog's methods keep nothing here: each parses the typed
 * text again, and saving or clearing goes straight to the state's setup.
 */
#include "features/book/currency_pick_model.h"

#include "domain/amounts/manual_rate_text.h"
#include "domain/money/currencies.h"
#include "features/book/currency_rows.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/typed_number_texts.h"
#include "state/app_state.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

QString groupTitle(CurrencyGroup group, const AppLocalizations& t) {
  switch (group) {
    case CurrencyGroup::popular: return t.pick("Popular", "Частые", "常用");
    case CurrencyGroup::all: return t.pick("All currencies", "Все валюты", "全部货币");
    case CurrencyGroup::crypto: return t.pick("Cryptocurrencies", "Криптовалюты", "虚拟货币");
  }
  return {};
}

std::string text(const QString& value) { return value.toStdString(); }

}  // namespace

// The follower's callback may use the other fields even during construction, because follower_ is
// declared last and they are initialised before it.
CurrencyPickModel::CurrencyPickModel(QObject* parent)
    : QObject(parent), follower_(new StateFollower([this] { rebuild(); }, this)) {
  connect(this, &CurrencyPickModel::inputsChanged, this, &CurrencyPickModel::rebuild);
  // Fills the rows once with the default inputs, so the list is usable before any property is set.
  rebuild();
}

CurrencyPickModel::~CurrencyPickModel() = default;

void CurrencyPickModel::setSearch(const QString& search) {
  // Setting the same text again leaves the rows alone and sends no signal.
  if (search == search_) return;
  search_ = search;
  rebuild();
}

// Both rules must pass. With hasAllowed_ on and an empty list, no code can be picked.
bool CurrencyPickModel::pickable(const QString& code) const {
  if (!cryptoPickable_ && isCryptoCurrency(text(code))) return false;
  return !hasAllowed_ || allowed_.contains(code);
}

BookFx CurrencyPickModel::openBookFx() const {
  const AppState* state = VomaScope::state();
  // With no state there are no book rates, and an empty BookFx takes their place.
  return state ? state->fxOf(state->currentBookId) : BookFx{};
}

BookFx CurrencyPickModel::shownFx() const { return bookRates_ ? openBookFx() : BookFx{}; }

QVariantMap CurrencyPickModel::tile(const CurrencyRow& row, const BookFx& fx) const {
  const QString code = QString::fromStdString(row.code);
  const WorldCurrency* currency = currencyByCode(row.code);
  QString rate;
  // The base currency's own tile gets no rate, and neither does a currency without a quote; the
  // text stays empty in both cases.
  if (row.code != text(baseCurrency_)) {
    if (const auto quote = fxQuote(row.code, text(baseCurrency_), fx)) {
      rate = QString::fromStdString(formatFxApprox(*quote));
    }
  }
  return {{QStringLiteral("kind"), QStringLiteral("tile")},
          {QStringLiteral("code"), code},
          {QStringLiteral("name"), currency ? QString::fromUtf8(currency->nameOf(text(localeName_))) : code},
          {QStringLiteral("first"), row.first},
          {QStringLiteral("last"), row.last},
          {QStringLiteral("pickable"), pickable(code)},
          {QStringLiteral("selected"), code == selected_},
          {QStringLiteral("rate"), rate},
          {QStringLiteral("manual"), fx.isManual(row.code)}};
}

void CurrencyPickModel::rebuild() {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const BookFx fx = shownFx();
  QVariantList rows;
  for (const CurrencyRow& row : currencyRows(text(search_), showCrypto_)) {
    if (row.kind == CurrencyRowKind::tile) {
      rows.append(tile(row, fx));
    } else if (row.kind == CurrencyRowKind::header) {
      rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("header")},
                              {QStringLiteral("title"), groupTitle(row.group, t)}});
    } else {
      rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("gap")}});
    }
  }
  // The new rows are stored before the signal, so whoever reads them in response gets the finished
  // list.
  rows_ = rows;
  emit rowsChanged();
}

QVariantMap CurrencyPickModel::rateDialog(const QString& code) const {
  if (code == baseCurrency_) return {};
  const WorldCurrency* currency = currencyByCode(text(code));
  // Uses the open book's rates even when bookRates_ is off, unlike the tiles, which go through
  // shownFx.
  const BookFx fx = openBookFx();
  const auto quote = fxQuote(text(code), text(baseCurrency_), fx);
  return {{QStringLiteral("title"), currency ? QString::fromUtf8(currency->nameOf(text(localeName_))) : code},
          {QStringLiteral("initial"), quote ? QString::fromStdString(formatFx(*quote)) : QString()},
          {QStringLiteral("canClear"), fx.isManual(text(code))}};
}

// Parses with the same function as saveRate, so the preview and the saved value come from one
// reading of the text.
QString CurrencyPickModel::ratePreview(const QString& typed) const {
  const auto rate = parseManualRate(text(typed));
  return rate ? QString::fromStdString(formatFx(*rate)) : QString();
}

QString CurrencyPickModel::rateLine(const QString& code, const QString& typed) const {
  const QString value = ratePreview(typed);
  // One arg() call fills all three places at once, so a percent sign in a value is not taken for
  // another placeholder.
  return QStringLiteral("1 %1 = %2 %3").arg(code, value.isEmpty() ? QStringLiteral("…") : value, baseCurrency_);
}

QString CurrencyPickModel::rateFault(const QString& typed) const {
  const std::optional<TypedNumberFault> fault = manualRateFault(text(typed));
  return fault ? typedNumberFaultText(lookupAppLocalizations(localeName_), *fault, baseCurrency_) : QString();
}

bool CurrencyPickModel::saveRate(const QString& code, const QString& typed) {
  const auto rate = parseManualRate(text(typed));
  AppState* state = VomaScope::state();
  // Refused text returns before the state is touched, so an earlier manual rate stays.
  if (!rate) return false;
  if (state) state->setup().setManualFx(text(code), *rate);
  return true;
}

void CurrencyPickModel::clearRate(const QString& code) {
  if (AppState* state = VomaScope::state()) state->setup().clearManualFx(text(code));
}

}  // namespace voma
