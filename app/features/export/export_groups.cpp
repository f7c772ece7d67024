/*
 * Turns the records of one book into lists of choices, and record ids into the text of export
 * rows. The three group builders share one pattern: walk the state's records in a fixed order,
 * gather them into groups, and keep whatever finds no proper place under a localized "Other"
 * instead of dropping it. They return finished copies, so nothing is kept between calls. The row
 * labels work the other way round: they are closures that look the state up each time a row asks
 * for a name.
 */
#include "features/export/export_groups.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "features/accounts/account_type_texts.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

std::string otherText(const QString& localeName) {
  return lookupAppLocalizations(localeName).pick(QStringLiteral("Other"), QStringLiteral("Другое"),
                                                 QStringLiteral("其他")).toStdString();
}

// The item has no second line, and its last flag, face, is off; member items turn it on.
ExportPickItem categoryItem(const Category& category) {
  return {category.id, category.name, std::nullopt, category.icon, category.color, false};
}

}  // namespace

std::vector<ExportPickGroup> exportCategoryGroups(const AppState& state, const std::string& bookId, TxType type,
                                                  const QString& localeName) {
  // Narrowing by type first means a parent of another type counts as absent below, so its children
  // land in the leftover group.
  std::vector<Category> ofType;
  for (const Category& category : state.categoriesOf(bookId)) {
    if (category.type == type) ofType.push_back(category);
  }
  std::vector<ExportPickGroup> groups;
  std::set<std::string> parents;
  for (const Category& parent : ofType) {
    if (!parent.isParent) continue;
    // Remembers which parents got a group; the leftover pass uses it to spot children whose parent
    // did not.
    parents.insert(parent.id);
    ExportPickGroup group;
    group.title = parent.name;
    group.icon = parent.icon;
    group.color = parent.color;
    // The parent is not among its own items, so the group carries its id. A parent without
    // children still gets a group, with no items.
    group.groupId = parent.id;
    for (const Category& child : ofType) {
      if (child.parentId == parent.id) group.items.push_back(categoryItem(child));
    }
    groups.push_back(std::move(group));
  }
  ExportPickGroup rest;
  for (const Category& category : ofType) {
    // Takes top-level categories that are not parents, and children whose parent has no group.
    // With groups for p1 and p2, a child of p9 comes here, while a child of p1 is already listed.
    if (!category.isParent && !(category.parentId && parents.contains(*category.parentId)))
      rest.items.push_back(categoryItem(category));
  }
  if (!rest.items.empty()) {
    // A heading is needed only to set the leftovers apart; when they are the sole group it stays
    // untitled.
    if (!groups.empty()) rest.title = otherText(localeName);
    groups.push_back(std::move(rest));
  }
  return groups;
}

std::vector<ExportPickGroup> exportAccountGroups(const AppState& state, const std::string& bookId,
                                                 const QString& localeName) {
  const AppLocalizations& t = lookupAppLocalizations(localeName);
  const std::vector<Account> accounts = state.accountsOf(bookId);
  const std::vector<Merchant> merchants = state.merchantsOf(bookId);
  std::vector<ExportPickGroup> groups;
  // The index is cast straight to AccountType, so the table must have one entry per enum value, in
  // the same order. That order is also the order of the sections.
  for (std::size_t code = 0; code < kAccountTypeNames.size(); ++code) {
    const auto type = static_cast<AccountType>(code);
    std::vector<Account> ofType;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(ofType),
                 [type](const Account& account) { return account.type == type; });
    if (ofType.empty()) continue;
    const std::string section = accountTypeTitle(t, type).toStdString();
    const auto itemOf = [](const Account& account) {
      return ExportPickItem{account.id, account.name, account.currency, account.icon, account.color, false};
    };
    if (!usesMerchant(type)) {
      ExportPickGroup group;
      group.section = section;
      std::transform(ofType.begin(), ofType.end(), std::back_inserter(group.items), itemOf);
      groups.push_back(std::move(group));
      continue;
    }
    std::vector<std::string> merchantOrder;
    for (const Account& account : ofType) {
      // An empty string stands for "no merchant", so a missing id and an empty one share a group.
      const std::string id = account.merchantId.value_or("");
      // Keeps merchants in the order their first account appears: accounts linked to b, a, none, b
      // give the groups b, a, "".
      if (std::find(merchantOrder.begin(), merchantOrder.end(), id) == merchantOrder.end()) merchantOrder.push_back(id);
    }
    for (const std::string& merchantId : merchantOrder) {
      ExportPickGroup group;
      group.section = section;
      for (const Account& account : ofType) {
        if (account.merchantId.value_or("") == merchantId) group.items.push_back(itemOf(account));
      }
      // The search cannot come up empty, since each id in merchantOrder was taken from an account
      // in ofType; that is why the result is dereferenced directly.
      const Account& first = *std::find_if(ofType.begin(), ofType.end(), [&](const Account& account) {
        return account.merchantId.value_or("") == merchantId;
      });
      // An empty id is never looked up. It ends in the same fallback as an id with no merchant
      // record: the "Other" title and the first account's icon.
      const auto merchant = std::find_if(merchants.begin(), merchants.end(),
                                         [&](const Merchant& m) { return !merchantId.empty() && m.id == merchantId; });
      group.title = merchant != merchants.end() ? merchant->name : otherText(localeName);
      group.icon = merchant != merchants.end() ? merchant->icon : first.icon;
      group.color = first.color;
      groups.push_back(std::move(group));
    }
  }
  return groups;
}

std::vector<ExportPickGroup> exportMemberGroups(const AppState& state, const std::string& bookId,
                                                const QString& localeName) {
  ExportPickGroup group;
  // Shared by both loops: a current member found again on an entry is not listed a second time as
  // "Other".
  std::set<std::string> seen;
  for (const Person& person : state.members().membersOf(bookId)) {
    if (person.id.empty() || !seen.insert(person.id).second) continue;
    group.items.push_back({person.id, state.members().memberLabel(person), std::nullopt, person.icon, person.color, true});
  }
  const std::string other = otherText(localeName);
  std::vector<Tx> entries = state.ledger().bookTx(bookId);
  // Newest first, so former members are ordered by their latest entry. If m7 has entries at 300
  // and 100 and m8 one at 200, m7 comes before m8. Entries of equal time keep the ledger's order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Tx& a, const Tx& b) { return a.happenedAt > b.happenedAt; });
  for (const Tx& tx : entries) {
    if (tx.memberId.empty() || !seen.insert(tx.memberId).second) continue;
    group.items.push_back({tx.memberId, other, std::nullopt, "", 0, true});
  }
  // With nobody to offer the result has no groups at all, not one empty group.
  if (group.items.empty()) return {};
  return {group};
}

BookExportLabels exportRowLabels(const AppState& state, const std::string& hiddenAccount) {
  // The closures hold this plain pointer, so the state must outlive the returned labels.
  const AppState* s = &state;
  BookExportLabels labels;
  const auto accountOf = [s](const std::optional<std::string>& id) -> std::optional<Account> {
    // A missing id and an empty one are treated alike, before the state is asked.
    if (!id || id->empty()) return std::nullopt;
    return s->account(*id);
  };
  labels.account = [s, accountOf](const std::optional<std::string>& id) {
    const auto account = accountOf(id);
    return account ? s->setup().accountTitle(*account, false) : std::string();
  };
  labels.accountCurrency = [accountOf](const std::optional<std::string>& id) -> std::optional<std::string> {
    const auto account = accountOf(id);
    if (!account) return std::nullopt;
    return account->currency;
  };
  // Gives the level-1 and level-2 names. "Lunch" under "Food" gives {"Food", "Lunch"}; a category
  // with no parent, or whose parent is not found, fills level 1 and leaves level 2 empty.
  labels.category = [s](const std::optional<std::string>& id) -> std::pair<std::string, std::string> {
    const auto category = s->category(id);
    if (!category) return {};
    const auto parent = category->parentId ? s->category(category->parentId) : std::nullopt;
    if (!parent) return {category->name, ""};
    return {parent->name, category->name};
  };
  labels.member = [s](const std::string& id) { return s->members().memberLabel(s->members().person(id)); };
  labels.hiddenAccount = hiddenAccount;
  return labels;
}

}  // namespace voma
