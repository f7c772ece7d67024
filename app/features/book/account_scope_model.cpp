/*
 * Turns the draft and the current book's accounts into grouped rows for QML. A toggle, a new
 * start, a new locale or a call from the state follower ends in rebuild, which makes the groups
 * anew and emits changed. The accounts are read from the state at the time of use, so toggles and
 * the result are measured against the book as it stands then.
 */
#include "features/book/account_scope_model.h"

#include "domain/records/account_title.h"
#include "features/accounts/account_type_texts.h"
#include "features/compose/pick_lists.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace voma {

AccountScopeModel::AccountScopeModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

AccountScopeModel::~AccountScopeModel() = default;

void AccountScopeModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void AccountScopeModel::start(bool all, const QStringList& ids) {
  draft_ = AccountScopeDraft{all, {}};
  // The ids are stored even when all is true. ticked ignores them then, and the next toggle clears
  // or replaces them.
  for (const QString& id : ids) draft_.selected.push_back(id.toStdString());
  rebuild();
}

void AccountScopeModel::toggleAll(bool on) {
  draft_.toggleAll(on);
  rebuild();
}

void AccountScopeModel::toggleOne(const QString& accountId, bool on) {
  draft_.toggleOne(accountId.toStdString(), on, bookAccountIds());
  rebuild();
}

QVariantMap AccountScopeModel::result() const {
  // Settling gives one form for full coverage: ids a and b in a book of just a and b come back as
  // all = true with no ids.
  const AccountScopeDraft kept = draft_.settled(bookAccountIds());
  QStringList ids;
  for (const std::string& id : kept.selected) ids.append(QString::fromStdString(id));
  return {{"all", kept.all}, {"ids", ids}};
}

// Empty without a state, which the draft treats like a book with nothing to cover.
std::vector<std::string> AccountScopeModel::bookAccountIds() const {
  std::vector<std::string> ids;
  if (const AppState* state = VomaScope::state()) {
    for (const Account& account : state->bookAccounts(state->currentBookId)) ids.push_back(account.id);
  }
  return ids;
}

void AccountScopeModel::rebuild() {
  groups_.clear();
  if (const AppState* state = VomaScope::state()) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    const std::vector<Account> accounts = state->bookAccounts(state->currentBookId);
    const std::vector<Merchant> merchants = state->merchantsOf(state->currentBookId);
    // The enum value of a type doubles as its index in kAccountTypeNames, so that array sets the
    // order of the groups. Within a group the accounts keep the order the state gives.
    for (std::size_t type = 0; type < kAccountTypeNames.size(); ++type) {
      QVariantList rows;
      for (const Account& account : accounts) {
        if (static_cast<std::size_t>(account.type) != type) continue;
        rows.append(QVariantMap{{"id", QString::fromStdString(account.id)},
                                {"title", QString::fromStdString(accountTitle(account, merchants))},
                                {"icon", QString::fromStdString(account.icon)},
                                {"color", QVariant::fromValue(static_cast<qint64>(account.color))},
                                {"ticked", draft_.ticked(account.id)}});
      }
      // A type without accounts gets no group, so no bare heading is listed.
      if (rows.isEmpty()) continue;
      groups_.append(QVariantMap{{"type", QString::fromUtf8(kAccountTypeNames[type].data(), kAccountTypeNames[type].size())},
                                 {"title", accountTypeTitle(t, static_cast<AccountType>(type))},
                                 {"rows", rows}});
    }
  }
  // Emitted without a state too, since the groups were cleared above.
  emit changed();
}

}  // namespace voma
