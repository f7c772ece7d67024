/*
 * Turns the app state into the lists a picker shows, copying what it needs into PickItem values.
 * The recent lists walk the current book's entries from the newest back and stop once enough
 * distinct items are found. The section lists keep the order of their source and group it by
 * account type and merchant, or by parent category. The pointers held along the way point into the
 * state or the offered vector, so neither may change during a call.
 */
#include "features/compose/pick_lists.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "features/accounts/account_type_texts.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Also decides which types are listed: accountSections loops over this array alone, so accounts of
// a type left out of it would appear in no section.
constexpr AccountType kTypeOrder[] = {AccountType::cash,    AccountType::credit,   AccountType::debit,
                                      AccountType::invest,  AccountType::virtual_, AccountType::platform,
                                      AccountType::liability, AccountType::receivable};

// Calls visit with the current book's entries newest first until it answers false.
// A heap rather than a full sort: the pickers stop after a few distinct items. The
// heap holds each entry's time beside it, so that ordering 50,000 entries compares
// times in one block of memory instead of reaching into every entry again and again.
template <class Visit>
void walkNewestFirst(const AppState& state, Visit visit) {
  using Dated = std::pair<TimePoint, const Tx*>;
  std::vector<Dated> heap;
  // Sized for the entries of all books, an upper bound, so the heap never reallocates while it
  // fills.
  heap.reserve(state.transactions.size());
  for (const Tx& tx : state.transactions) {
    if (tx.bookId == state.currentBookId) heap.emplace_back(tx.happenedAt, &tx);
  }
  // The standard heap keeps its greatest element in front, so comparing by "older" puts the newest
  // entry there. Entries with equal times come out in no particular order.
  const auto older = [](const Dated& a, const Dated& b) { return a.first < b.first; };
  std::make_heap(heap.begin(), heap.end(), older);
  while (!heap.empty()) {
    // pop_heap only moves the newest entry to the back; it must be read there before pop_back
    // drops it.
    std::pop_heap(heap.begin(), heap.end(), older);
    const Tx* tx = heap.back().second;
    heap.pop_back();
    if (!visit(*tx)) return;
  }
}

PickItem pickItemOf(const Category& category) {
  return {category.id, category.name, category.icon, category.color};
}

}  // namespace

// The title comes from the book setup rather than from the account itself, so it needs the state,
// unlike the category version.
PickItem pickItemOf(const AppState& state, const Account& account) {
  return {account.id, state.setup().accountTitle(account), account.icon, account.color};
}

// Walks the entries and keeps the accounts found among the offered ones. Accounts that are not
// offered don't count towards the limit, so when fewer than ten offered accounts were ever used
// the walk runs through the whole book.
std::vector<PickItem> recentAccountItems(const AppState& state, const std::vector<Account>& offered) {
  std::unordered_map<std::string, const Account*> byId;
  for (const Account& account : offered) byId.emplace(account.id, &account);
  std::vector<PickItem> items;
  // With nothing offered no entry can match, so the heap is not built at all.
  if (byId.empty()) return items;
  std::unordered_set<std::string> seen;
  const auto take = [&](const std::string& id) {
    // The id is marked as seen before the lookup, so an account that is not offered is also looked
    // up only once.
    if (!seen.insert(id).second) return;
    if (const auto found = byId.find(id); found != byId.end()) items.push_back(pickItemOf(state, *found->second));
  };
  walkNewestFirst(state, [&](const Tx& tx) {
    take(tx.accountId);
    // The limit is checked again between the two sides: with nine items collected, the from
    // account makes ten and the to account must stay out, or the list would hold eleven.
    if (items.size() < kRecentPickLimit && tx.toAccountId) take(*tx.toAccountId);
    return items.size() < kRecentPickLimit;
  });
  return items;
}

std::vector<PickItem> recentCategoryItems(const AppState& state, TxType kind) {
  std::unordered_map<std::string, const Category*> byId;
  for (const Category& category : state.categories) {
    if (category.bookId == state.currentBookId) byId.emplace(category.id, &category);
  }
  std::vector<PickItem> items;
  std::unordered_set<std::string> seen;
  walkNewestFirst(state, [&](const Tx& tx) {
    // True means "keep walking": entries without a category, or with one already handled, add
    // nothing but must not end the search.
    if (!tx.categoryId || !seen.insert(*tx.categoryId).second) return true;
    const auto found = byId.find(*tx.categoryId);
    // The index holds all kinds of the current book, so the kind is tested here. Parent categories
    // are skipped because they serve as section titles, not as choices.
    if (found != byId.end() && found->second->type == kind && !found->second->isParent) {
      items.push_back(pickItemOf(*found->second));
    }
    return items.size() < kRecentPickLimit;
  });
  return items;
}

std::vector<PickSection> accountSections(const AppState& state, const AppLocalizations& t,
                                         const std::vector<Account>& offered) {
  std::vector<PickSection> sections;
  // Titles both the accounts without a merchant and those whose merchant id is not found in the
  // state.
  const std::string unknownMerchant = t.pick("Merchants & customers", "Контрагенты и клиенты", "商家与客户").toStdString();
  for (const AccountType type : kTypeOrder) {
    PickSection section;
    section.title = accountTypeTitle(t, type).toStdString();
    std::vector<std::optional<std::string>> groupOrder;
    // An empty optional is a key of its own, so accounts without a merchant share one group. The
    // map sorts by id, which is why groupOrder separately records the order in which merchants
    // first appear among the offered accounts.
    std::map<std::optional<std::string>, std::vector<PickItem>> grouped;
    for (const Account& account : offered) {
      if (account.type != type) continue;
      if (!usesMerchant(type)) {
        section.items.push_back(pickItemOf(state, account));
        continue;
      }
      auto& bucket = grouped[account.merchantId];
      // An empty bucket means this merchant is new for the type, so the check must come before the
      // push; that way each merchant enters groupOrder once.
      if (bucket.empty()) groupOrder.push_back(account.merchantId);
      bucket.push_back(pickItemOf(state, account));
    }
    for (const auto& merchantId : groupOrder) {
      const std::optional<Merchant> merchant = merchantId ? state.merchantById(merchantId) : std::nullopt;
      // Moving the bucket out is fine because each id occurs once in groupOrder and the map is
      // dropped after this loop.
      section.groups.push_back({merchant ? merchant->name : unknownMerchant, std::move(grouped[merchantId])});
    }
    if (!section.items.empty() || !section.groups.empty()) sections.push_back(std::move(section));
  }
  return sections;
}

std::vector<PickSection> categorySections(const AppState& state, const AppLocalizations& t, TxType kind) {
  std::vector<const Category*> ofKind;
  for (const Category& category : state.categories) {
    if (category.bookId == state.currentBookId && category.type == kind) ofKind.push_back(&category);
  }
  // Filled completely before any section is made, so a child may stand before its parent in the
  // state's list.
  std::unordered_map<std::string, std::vector<PickItem>> children;
  PickSection loose;
  for (const Category* category : ofKind) {
    if (category->parentId) {
      children[*category->parentId].push_back(pickItemOf(*category));
    } else if (!category->isParent) {
      loose.items.push_back(pickItemOf(*category));
    }
  }
  std::vector<PickSection> sections;
  for (const Category* parent : ofKind) {
    if (!parent->isParent) continue;
    const auto found = children.find(parent->id);
    // A parent without children gets no section, since its title alone would offer nothing to
    // pick.
    if (found == children.end() || found->second.empty()) continue;
    sections.push_back({parent->name, std::move(found->second), {}});
    children.erase(found);
  }
  // Comes after the parents' sections and is titled by the kind, as these categories have no
  // parent to name them.
  if (!loose.items.empty()) {
    loose.title = (kind == TxType::income ? t.pick("Income", "Доход", "收入") : t.pick("Expense", "Расход", "支出")).toStdString();
    sections.push_back(std::move(loose));
  }
  return sections;
}

}  // namespace voma
