/*
 * Mirrors the open book's exchange-rate settings as ready-made texts and runs the steps that
 * change where rates come from. rebuild copies the state into the fields, while the actions only
 * call the setup and leave the mode and rates to the next rebuild. Switching to automatic needs a
 * stored key: pickMode pulls at once if there is one, else it sets pullAfterKey_ and asks for the
 * key dialog. connectKey then stores and tries the key, and finishes the waiting switch through
 * pull. Coroutines hold the model and the state by QPointer, since either may be gone when an
 * await returns.
 */
#include "features/book/fx_page_model.h"

#include <QPointer>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include "domain/money/currencies.h"
#include "features/book/fx_texts.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

const AppLocalizations& textsFor(const QString& localeName) { return lookupAppLocalizations(localeName); }

// The subtitle of a manual rate: "1 EUR ≈ 7.8 CNY", or the code alone without a quote.
QString manualSubtitle(const std::string& code, const std::string& base, const BookFx& fx) {
  const QString head = QStringLiteral("1 ") + QString::fromStdString(code);
  const std::optional<double> quote = fxQuote(code, base, fx);
  // A manual rate for the base currency itself would only say that 1 equals 1, so it gets the
  // short form too.
  if (!quote || code == base) return head;
  return head + QLatin1Char(' ') + QString::fromStdString(formatFxApprox(*quote)) + QLatin1Char(' ') +
         QString::fromStdString(base);
}

}  // namespace

FxPageModel::FxPageModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

FxPageModel::~FxPageModel() = default;

void FxPageModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

// Worked out on each read from automatic_ and the locale, so it needs no field of its own.
QString FxPageModel::modeLabel() const {
  const AppLocalizations& t = textsFor(localeName_);
  return automatic_ ? t.pick("Automatic updates", "Автообновление", "自动更新")
                    : t.pick("Pause updates", "Пауза обновления", "暂停更新");
}

// Follows the book open at the moment of the call, so a change of book shows up at the next
// rebuild. Without a state, default rates and empty status texts are shown.
void FxPageModel::rebuild() {
  const AppLocalizations& t = textsFor(localeName_);
  AppState* state = VomaScope::state();
  const std::string bookId = state ? state->currentBookId : std::string();
  const BookFx fx = state ? state->fxOf(bookId) : BookFx{};
  const std::string status = state ? state->setup().fxStatus : std::string();
  const std::optional<FxFailure> failure = state ? state->setup().fxFailure : std::nullopt;
  automatic_ = fx.useProvider;
  dataUpdated_ = fxDataUpdatedAt(t, fx.updatedUnix);
  providerStatus_ = QString::fromStdString(status);
  providerLabel_ = fxProviderLabel(t, status);
  providerSubtitle_ = fxProviderSubtitle(t, status, failure, fx.updatedUnix);
  manualRates_.clear();
  const Book* book = state ? state->bookById(bookId) : nullptr;
  // With no book the base is empty, and fxQuote is asked with that empty code.
  const std::string base = book ? book->baseCurrency : std::string();
  for (const auto& [code, perUsd] : fx.manualPerUsd) {  // a map: codes come sorted
    const WorldCurrency* currency = currencyByCode(code);
    // A code the currency table does not know has no name to show, so its row is left out.
    if (!currency) continue;
    // A string_view need not end in a null character, so the length is passed along with the data
    // below.
    const std::string_view name = currency->nameOf(localeName_.toStdString());
    manualRates_.append(QVariantMap{{"code", QString::fromStdString(code)},
                                    {"name", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))},
                                    {"subtitle", manualSubtitle(code, base, fx)}});
  }
  emit changed();
}

void FxPageModel::loadStatus() {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  Pending::start([state]() -> QCoro::Task<> {
    if (state) co_await state->setup().loadFxProviderStatus();
  });
}

// automatic_ is not set here; it changes only when rebuild reads useProvider back from the state.
// Until then the page goes on showing the old mode.
void FxPageModel::pickMode(bool automatic) {
  QPointer<AppState> state(VomaScope::state());
  if (!state || pulling_ || automatic == automatic_) return;
  // Pausing needs neither key nor fetch, so it is done at once, outside a coroutine.
  if (!automatic) {
    state->setup().useFxSnapshot();
    return;
  }
  QPointer<FxPageModel> self(this);
  Pending::start([state, self]() -> QCoro::Task<> {
    if (!state) co_return;
    const std::optional<QString> key = co_await state->setup().fxApiKey();
    if (!self || !state) co_return;
    if (key) {
      self->pull();
      co_return;
    }
    // Remembers that the dialog was opened by a switch. connectKey completes it once a key works,
    // and keyDialogClosed drops it.
    self->pullAfterKey_ = true;
    emit self->keyDialogWanted(QString());
  });
}

void FxPageModel::configureProvider() {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<FxPageModel> self(this);
  Pending::start([state, self]() -> QCoro::Task<> {
    if (!state) co_return;
    const std::optional<QString> key = co_await state->setup().fxApiKey();
    if (!self) co_return;
    // Here the dialog was opened to edit the key, not to switch, so a working key must not change
    // the mode afterwards.
    self->pullAfterKey_ = false;
    emit self->keyDialogWanted(key.value_or(QString()));
  });
}

// The text is trimmed first, so blanks alone count as no key. The trial fetch uses refreshFx; the
// switch itself is left to pull, and only if one was waiting.
void FxPageModel::connectKey(const QString& text) {
  const AppLocalizations& t = textsFor(localeName_);
  QPointer<AppState> state(VomaScope::state());
  const QString key = text.trimmed();
  if (key.isEmpty() || !state) {
    emit connectEnded(t.pick("Enter a key", "Введите ключ", "请输入密钥"));
    return;
  }
  QPointer<FxPageModel> self(this);
  Pending::start([state, self, key]() -> QCoro::Task<> {
    bool fetched = false;
    try {
      // The key stays stored whatever the fetch says.
      co_await state->setup().storeFxApiKey(key);
      // The state may have gone while the key was being stored, so it is tested again before the
      // fetch.
      if (state) fetched = co_await state->setup().refreshFx();
    } catch (const std::exception&) {
      fetched = false;
    }
    if (!self) co_return;
    // pullAfterKey_ stays set on failure, so a corrected key entered in the same dialog still
    // completes the switch.
    if (!fetched) {
      emit self->connectEnded(fxNotUpdatedLine(textsFor(self->localeName_), state ? state->setup().fxFailure : std::nullopt));
      co_return;
    }
    // The flag is read and cleared before connectEnded goes out: a handler that closes the dialog
    // may call keyDialogClosed, which would wipe it and lose the pending switch.
    const bool thenPull = self->pullAfterKey_;
    self->pullAfterKey_ = false;
    emit self->connectEnded(QString());
    if (thenPull) self->pull();
  });
}

void FxPageModel::pull() {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // Set before the coroutine starts, so that a second pickMode returns early while the fetch is
  // running.
  pulling_ = true;
  emit changed();
  QPointer<FxPageModel> self(this);
  Pending::start([state, self]() -> QCoro::Task<> {
    bool fetched = false;
    try {
      fetched = co_await state->setup().useFxProvider();
    } catch (const std::exception&) {
      fetched = false;
    }
    if (!self) co_return;
    // Cleared before the result is looked at, because a failed pull that left it set would block
    // pickMode from then on.
    self->pulling_ = false;
    emit self->changed();
    if (fetched) co_return;
    const AppLocalizations& t = textsFor(self->localeName_);
    emit self->shortMessage(fxNotUpdatedLine(t, state ? state->setup().fxFailure : std::nullopt));
  });
}

void FxPageModel::clearManual(const QString& code) {
  // The row stays in manualRates_ until the next rebuild reads the rates again.
  if (AppState* state = VomaScope::state()) state->setup().clearManualFx(code.toStdString());
}

}  // namespace voma
