/*
 * Keeps a ready-made picture of the open book's accounts for the page. A change of language, query
 * or manage mode, or a call from the state follower, ends in rebuild, which computes the sections
 * and net worth afresh and sends one changed signal for the whole set. The getters mostly return
 * these stored results. Reorders go the other way: they are handed to the state as pending work
 * and do not touch the stored sections here.
 */
#include "features/accounts/accounts_page_model.h"

#include <QPointer>
#include <QVariantMap>

#include "domain/figures/account_totals.h"
#include "domain/figures/figures.h"
#include "domain/money/currencies.h"
#include "features/accounts/account_sections.h"
#include "features/accounts/account_type_texts.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"
#include "state/figures/book_figures.h"

namespace voma {
namespace {

QVariantMap amountLine(const std::string& code, std::int64_t units) {
  return {{"code", QString::fromStdString(code)},
          {"cents", static_cast<double>(units)},
          {"decimals", currencyDecimals(code)}};
}

// One type's tile: with several currencies the base total (approximate) over one
// line per currency; with one currency that currency's sum, coded when foreign.
QVariantMap typeTile(const TypeTotal& total, const std::string& base, const AppLocalizations& texts) {
  QVariantMap tile{{"title", accountTypeTitle(texts, total.type)}, {"lines", QVariantList{}}};
  // A single currency needs no conversion, so its own sum is shown as exact and the list of lines
  // stays empty.
  if (total.currencies.size() == 1) {
    const CurrencyTotal& only = total.currencies.front();
    tile.insert(amountLine(only.currency == base ? std::string() : only.currency, only.units));
    // The code is blank for the base currency, so amountLine has looked up the decimals of a blank
    // code. This insert replaces them with those of the real currency and must come after it.
    tile.insert("decimals", currencyDecimals(only.currency));
    tile.insert("approximate", false);
    tile.insert("hasAmount", true);
    return tile;
  }
  QVariantList lines;
  for (const CurrencyTotal& each : total.currencies) lines.append(amountLine(each.currency, each.units));
  tile.insert("lines", lines);
  // Without a base total the amount is a placeholder 0, and hasAmount tells it apart from a true
  // zero. The lines per currency are filled in either case.
  tile.insert(amountLine(base, total.baseTotal.value_or(0)));
  tile.insert("approximate", total.approximate);
  tile.insert("hasAmount", total.baseTotal.has_value());
  return tile;
}

}  // namespace

AccountsPageModel::AccountsPageModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

// Defined here because the header merely declares StateFollower, and unique_ptr needs the full
// type to delete it.
AccountsPageModel::~AccountsPageModel() = default;

void AccountsPageModel::setLocaleName(const QString& name) {
  // An unchanged value stops here, which saves a full rebuild and a needless signal when a binding
  // writes the same value again.
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void AccountsPageModel::setQuery(const QString& query) {
  if (query == query_) return;
  // The text is kept as typed, blanks included, so the page reads back what it wrote. Filtering
  // and rebuild trim it, so a query of blanks filters nothing.
  query_ = query;
  rebuild();
}

void AccountsPageModel::setManaging(bool on) {
  if (on == managing_) return;
  managing_ = on;
  rebuild();
}

QString AccountsPageModel::emptyText() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (filtering()) {
    return t.pick("No matching merchants or accounts.", "Подходящих контрагентов или счетов нет.",
                  "没有找到匹配的商客或账户。");
  }
  return t.pick("No accounts yet. Use the plus at the top. You can't record an entry without one.",
                "Счетов пока нет. Нажмите плюс справа сверху. Без счёта записать операцию нельзя.",
                "还没有账户。点右上角加号。没有账户就记不了账。");
}

void AccountsPageModel::rebuild() {
  AppState* state = VomaScope::state();
  // Cleared before the state is checked, so that without a state the page gets empty results
  // instead of those of the last book.
  sections_.clear();
  netWorth_.clear();
  hasAccounts_ = false;
  seesBalance_ = false;
  if (!state) {
    emit changed();
    return;
  }
  const AppLocalizations& texts = lookupAppLocalizations(localeName_);
  const std::string bookId = state->currentBookId;
  const std::vector<Account> all = state->accountsOf(bookId);
  std::vector<Account> listed;
  for (const Account& account : all) {
    // Hidden accounts are listed in manage mode alone. The hasAccounts flag and the type totals
    // below work from the full list instead, so neither changes with the mode.
    if (managing_ || !account.hidden) listed.push_back(account);
  }
  // Kept by the state from one change to the next, not walked here again.
  const std::map<std::string, std::int64_t> balances = state->figures().currentBalances();
  const std::string base = state->book().baseCurrency;
  const BookFx fx = state->fxOf(bookId);
  hasAccounts_ = !all.empty();
  seesBalance_ = state->members().canSeeBalance();
  baseCurrency_ = QString::fromStdString(base);
  // These fields refer to the locals above, which must therefore stay alive until accountSections
  // returns.
  const AccountSectionInputs inputs{.accounts = listed,
                                    .merchants = state->merchants,
                                    .balances = balances,
                                    .baseCurrency = base,
                                    .fx = fx,
                                    .seesBalance = seesBalance_,
                                    .query = query_.trimmed().toStdString()};
  sections_ = accountSections(inputs, texts);
  // A member who may not see balances gets an empty net worth map, not one with zeros.
  if (seesBalance_) {
    QVariantList totals;
    for (const TypeTotal& total : accountTypeTotals(all, balances, base, fx)) totals.append(typeTile(total, base, texts));
    netWorth_ = {{"cents", static_cast<double>(state->figures().visibleNetWorthBase())},
                 {"approximate", state->figures().netWorthApproximate()},
                 {"totals", totals}};
  }
  emit changed();
}

void AccountsPageModel::reorderAccounts(const QStringList& ids, int from, int to) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // The ids are copied into plain strings that the task owns, as it may run on after this call has
  // returned and the page's list is gone.
  std::vector<std::string> list;
  for (const QString& id : ids) list.push_back(id.toStdString());
  Pending::start([state, list, from, to]() -> QCoro::Task<> {
    co_await state->setup().reorderAccounts(list, from, to);
  });
}

void AccountsPageModel::reorderGroups(const QString& type, const QStringList& merchantIds, int from, int to) {
  QPointer<AppState> state(VomaScope::state());
  const std::optional<AccountType> named = accountTypeNamed(type);
  // An unknown type name drops the request, where a guess would reorder the groups of some other
  // type.
  if (!state || !named) return;
  std::vector<std::optional<std::string>> groups;
  // The page writes the group without a merchant as an empty string, and the state expects no
  // value: "m1", "", "m2" becomes m1, none, m2.
  for (const QString& id : merchantIds) groups.push_back(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
  Pending::start([state, kind = *named, groups, from, to]() -> QCoro::Task<> {
    co_await state->setup().reorderMerchantGroups(kind, groups, from, to);
  });
}

bool AccountsPageModel::hasLedger(const QString& accountId) const {
  const AppState* state = VomaScope::state();
  // Without a state the answer is false, the same as for an account without entries.
  return state && state->setup().accountHasLedger(accountId.toStdString());
}

}  // namespace voma
