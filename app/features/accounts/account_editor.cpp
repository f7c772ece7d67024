/*
 * Backs the editing of one existing account: loading it, explaining its currency limits, saving
 * changes and deleting it. setAccountId has to run first, as it fills the account copy and the
 * flags the other methods work from. Changes go through the setup part of the app state. A refused
 * action emits a localized notice and returns false.
 */
#include "features/accounts/account_editor.h"

#include "domain/money/currencies.h"
#include "features/accounts/account_notices.h"
#include "features/accounts/account_type_texts.h"
#include "features/accounts/new_account_form.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {

AccountEditor::AccountEditor(QObject* parent) : QObject(parent) {}

void AccountEditor::setAccountId(const QString& id) {
  accountId_ = id;
  const AppState* state = VomaScope::state();
  const std::optional<Account> account = state ? state->account(id.toStdString()) : std::nullopt;
  // An account of another book counts as not found. The state pointer is dereferenced only when an
  // account came back, which needs a state.
  found_ = account && account->bookId == state->currentBookId;
  // A failed lookup resets to a blank account, so nothing of the one loaded before lingers.
  account_ = found_ ? *account : Account{};
  hadLedger_ = found_ && state->setup().accountHasLedger(account_.id);
  emit changed();
}

QString AccountEditor::typeTitle() const { return accountTypeTitle(lookupAppLocalizations(localeName_), account_.type); }

QStringList AccountEditor::twins() const {
  QStringList codes;
  for (const std::string& code : ledgerSwapCurrencies(account_.currency)) codes.append(QString::fromStdString(code));
  return codes;
}

// Empty for an account without a ledger, whose currency needs no explanation. Otherwise the note
// says either that the currency is fixed or which codes from twins() it can switch between.
QString AccountEditor::currencyNote() const {
  if (!hadLedger_) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (currencyLocked()) {
    return t.pick("This account has transactions, so the currency can't be changed.",
                  "По счёту уже есть операции, валюту изменить нельзя.", "已产生流水，不可更改币种");
  }
  const QString codes = twins().join(" / ");
  return t.pick("This account has transactions. It can only switch between " + codes + ".",
                "По счёту уже есть операции. Можно переключать только между " + codes + ".",
                "已产生流水，只能在 " + codes + " 之间切换");
}

QString AccountEditor::baseCurrency() const {
  const AppState* state = VomaScope::state();
  // Without an app state the base currency falls back to CNY.
  return state ? QString::fromStdString(state->book().baseCurrency) : QStringLiteral("CNY");
}

QString AccountEditor::settleName(const QString& name) const { return NewAccountForm::settleName(name); }

QStringList AccountEditor::iconsFor(const QString& current) const { return NewAccountForm::iconsFor(current); }

// Returning false lets callers report the notice and fail in one statement.
bool AccountEditor::refuse(const QString& notice) {
  emit refused(notice);
  return false;
}

bool AccountEditor::save(const QString& typedName, const QString& currency, bool hidden, const QString& icon) {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // The name is settled before the checks, so the text tested for emptiness and duplicates is the
  // very text stored.
  const std::string name = NewAccountForm::settleName(typedName).toStdString();
  if (name.empty()) return refuse(enterAccountNameNotice(t));
  AppState* state = VomaScope::state();
  if (!state || !found_ || !state->members().managesBook(state->currentBookId)) return refuse(noPermissionNotice(t));
  // A merchant id counts in the duplicate check only for account types that use a merchant; for
  // others it is passed as none.
  const std::optional<std::string> merchant = usesMerchant(account_.type) ? account_.merchantId : std::nullopt;
  if (state->setup().hasAccountName(merchant, name, account_.type, account_.id)) {
    return refuse(duplicateNameNotice(t, account_.type));
  }
  state->setup().updateAccount(currency.toStdString(), hidden, icon.toStdString(), account_.id, name);
  return true;
}

// Works out the reason afresh at each call: missing permission first, then the documents and
// transactions that hold the account. With 3 transactions and no documents the notice gives both
// numbers, 3 and 0.
QString AccountEditor::deleteRefusal() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const AppState* state = VomaScope::state();
  if (!state || !state->members().managesBook(state->currentBookId)) return noPermissionNotice(t);
  const auto [docs, txs] = state->setup().accountDeletionUsage(account_.id);
  if (docs > 0 || txs > 0) {
    const QString n = QString::number(txs);
    const QString m = QString::number(docs);
    return t.pick("This account has " + n + " transactions and " + m + " non-voided documents and cannot be deleted.",
                  "Счёт связан с " + n + " операциями и " + m + " неаннулированными документами. Удаление невозможно.",
                  "该账户关联 " + n + " 笔流水、" + m + " 张未作废单据，不可删除");
  }
  // Reached when permission and both counts give no reason, for instance when the account was not
  // found.
  return t.pick("The account state has changed. Refresh and try again.",
                "Состояние счёта изменилось. Обновите данные и повторите попытку.", "账户状态已变化，请刷新后重试");
}

// Only asks whether deletion may go ahead and changes no account; remove() does the deleting. The
// state pointer is tested first because the later conditions use it.
bool AccountEditor::mayDelete() {
  const AppState* state = VomaScope::state();
  if (state && found_ && state->members().managesBook(state->currentBookId) &&
      !state->setup().accountInUse(account_.id)) {
    return true;
  }
  return refuse(deleteRefusal());
}

bool AccountEditor::remove() {
  AppState* state = VomaScope::state();
  // The result of deleteAccount decides, not an earlier mayDelete(). On failure the usage is
  // counted again, so the notice reflects the state at that moment.
  if (state && state->setup().deleteAccount(account_.id)) return true;
  return refuse(deleteRefusal());
}

}  // namespace voma
