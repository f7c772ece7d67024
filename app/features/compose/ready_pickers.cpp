/*
 * Fills picker panels for pages that hold only ids and a locale name. The invokable methods fetch
 * the shared state, turn the Qt lists into standard ones, build a PickPanelContent and hand it to
 * a new panel owned by the sheet. For accounts, a page first takes bookAccountIds as the picker
 * opens and later passes that list back as `known`, which lets pickableAccounts tell new accounts
 * from those left out on purpose.
 */
#include "features/compose/ready_pickers.h"

#include <algorithm>
#include <optional>

#include <QQmlEngine>

#include "features/compose/pick_lists.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

std::vector<std::string> stdList(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& each : list) out.push_back(each.toStdString());
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The first offered id alone decides the book. An empty list or an id the state doesn't know gives
// no book, and the callers then return an empty list.
std::optional<std::string> bookOfFirst(const AppState& state, const std::vector<std::string>& offered) {
  if (offered.empty()) return std::nullopt;
  const std::optional<Account> first = state.account(offered.front());
  if (!first) return std::nullopt;
  return first->bookId;
}

// The sheet keeps only its newest panel; the one it showed goes once the new one is in.
PickPanelModel* ownedPanel(QObject* owner, PickPanelContent content) {
  if (!owner) return nullptr;
  // Must run before the new panel is created, or that one would be found among the children and
  // deleted too. deleteLater waits for the event loop, so QML that still reads the old panel
  // during this call is not left with a dangling object.
  for (PickPanelModel* old : owner->findChildren<PickPanelModel*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  auto* panel = new PickPanelModel(std::move(content), owner);
  // The sheet, as parent, deletes the panel; the QML garbage collector must not.
  QQmlEngine::setObjectOwnership(panel, QQmlEngine::CppOwnership);
  return panel;
}

// What every picker panel shows around its rows.
PickPanelContent pickFrame(const AppLocalizations& t, QString prompt, const std::string& currentId) {
  PickPanelContent content;
  content.recentTitle = t.pick("Recent", "Недавние", "最近使用");
  content.searchHint = t.pick("Search", "Поиск", "搜索");
  content.prompt = std::move(prompt);
  content.selectedId = QString::fromStdString(currentId);
  return content;
}

}  // namespace

std::vector<Account> pickableAccounts(const AppState& state, const std::vector<std::string>& offered,
                                      const std::vector<std::string>& known) {
  std::vector<Account> shown;
  const std::optional<std::string> bookId = bookOfFirst(state, offered);
  if (!bookId) return shown;
  for (const Account& account : state.accountsOf(*bookId)) {
    // Comes before the other tests, so a hidden account stays out even if the caller offered it.
    if (account.hidden) continue;
    // With a and b offered, a, b and c known, and d added since, the list is a, b and d: c was
    // known but not offered, while d is not known yet.
    if (contains(offered, account.id) || !contains(known, account.id)) shown.push_back(account);
  }
  return shown;
}

PickPanelContent accountPickContent(const AppState& state, const AppLocalizations& t,
                                    const std::vector<Account>& accounts, const std::string& currentId) {
  PickPanelContent content = pickFrame(t, t.pick("Choose an account", "Выберите счёт", "请选择账户"), currentId);
  // The sections below get the same account list, so a recent item also appears in its section.
  content.recent = recentAccountItems(state, accounts);
  content.sections = accountSections(state, t, accounts);
  content.canAdd = true;
  return content;
}

PickPanelContent categoryPickContent(const AppState& state, const AppLocalizations& t,
                                     const std::vector<TxType>& kinds, const std::string& currentId) {
  PickPanelContent content = pickFrame(t, t.pick("Category", "Категория", "分类"), currentId);
  // The recent limit applies per kind, so two kinds can give up to twenty recent items. They stand
  // kind after kind and are not merged by time.
  for (const TxType kind : kinds) {
    std::vector<PickItem> recent = recentCategoryItems(state, kind);
    content.recent.insert(content.recent.end(), recent.begin(), recent.end());
    std::vector<PickSection> sections = categorySections(state, t, kind);
    content.sections.insert(content.sections.end(), sections.begin(), sections.end());
  }
  // Unlike the account picker, which always allows adding, this depends on whether the member
  // manages the current book.
  content.canAdd = state.members().managesBook(state.currentBookId);
  return content;
}

// Hidden accounts are not filtered out here, unlike in pickableAccounts: an account that is
// unhidden while the picker is open is then already known and does not pass for a new one.
QStringList ReadyPickers::bookAccountIds(const QStringList& offered) {
  QStringList ids;
  const AppState* state = VomaScope::state();
  if (!state) return ids;
  const std::optional<std::string> bookId = bookOfFirst(*state, stdList(offered));
  if (!bookId) return ids;
  for (const Account& account : state->accountsOf(*bookId)) ids << QString::fromStdString(account.id);
  return ids;
}

// Returns null when there is no state or no owner, so the caller has to expect a missing panel.
PickPanelModel* ReadyPickers::accountPanel(QObject* owner, const QString& localeName, const QStringList& offered,
                                           const QStringList& known, const QString& currentId) {
  const AppState* state = VomaScope::state();
  if (!state) return nullptr;
  const std::vector<Account> accounts = pickableAccounts(*state, stdList(offered), stdList(known));
  const AppLocalizations& texts = lookupAppLocalizations(localeName);
  return ownedPanel(owner, accountPickContent(*state, texts, accounts, currentId.toStdString()));
}

PickPanelModel* ReadyPickers::categoryPanel(QObject* owner, const QString& localeName, const QStringList& kinds,
                                            const QString& currentId) {
  const AppState* state = VomaScope::state();
  if (!state) return nullptr;
  std::vector<TxType> flows;
  // Testing the names in this fixed order puts expense before income however the caller listed
  // them; other names are ignored.
  if (kinds.contains(QStringLiteral("expense"))) flows.push_back(TxType::expense);
  if (kinds.contains(QStringLiteral("income"))) flows.push_back(TxType::income);
  const AppLocalizations& texts = lookupAppLocalizations(localeName);
  return ownedPanel(owner, categoryPickContent(*state, texts, flows, currentId.toStdString()));
}

}  // namespace voma
