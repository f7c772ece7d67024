// Categories and merchants of the open book: adding, renaming, re-iconing,
// deleting, reordering and moving them into a group, and the transfer-fee
// category made on demand.
#include <algorithm>

#include "domain/names/book_name.h"
#include "domain/names/category_presets.h"
#include "domain/common/clock.h"
#include "domain/common/white_space.h"
#include "state/setup/book_setup.h"
#include "state/sync_coordination.h"

namespace voma {

namespace {

// Shared by the fee category and the parent made for it.
constexpr std::int64_t kFeeColor = 0xff6b6560;

// Both adding and renaming pass through here, so a name of nothing but white space comes out empty
// and is refused.
std::string clampedCategoryName(const std::string& name) { return clampBookName(trimWhiteSpace(name)); }

bool sameBookAndType(const Category& each, const std::string& bookId, TxType type) {
  return each.bookId == bookId && each.type == type;
}

// Where a new category stands: a parent before the first of its type, a child
// after the last of its type, else after the book's last category, else at the end.
std::size_t insertionPlace(const std::vector<Category>& list, const std::string& bookId, TxType type, bool isParent) {
  std::optional<std::size_t> firstOfType;
  std::optional<std::size_t> lastOfType;
  std::optional<std::size_t> lastOfBook;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].bookId != bookId) continue;
    lastOfBook = i;
    if (list[i].type != type) continue;
    if (!firstOfType) firstOfType = i;
    lastOfType = i;
  }
  // The first and last of the type are set together, so testing one covers both.
  if (firstOfType) return isParent ? *firstOfType : *lastOfType + 1;
  if (lastOfBook) return *lastOfBook + 1;
  return list.size();
}

}  // namespace

// ---- categories ------------------------------------------------------------

QCoro::Task<std::optional<std::string>> BookSetup::addCategory(std::int64_t color, std::string icon, std::string name,
                                                              TxType type, CategoryAddOptions options) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return std::nullopt;
  const std::string clamped = clampedCategoryName(name);
  // Transfers take no categories, so that type is refused along with a blank name or no open book.
  if (clamped.empty() || type == TxType::transfer || bookId.empty()) co_return std::nullopt;
  Category category;
  category.id = core_.nextId("c");
  category.name = clamped;
  // A level-1 category has no icon; whatever the caller passed is dropped. updateCategory() keeps
  // to the same rule.
  category.icon = options.isParent ? std::string() : icon;
  category.color = color;
  category.group = CategoryGroup::life;
  category.type = type;
  category.bookId = bookId;
  // A parent id given for a level-1 category is ignored, which keeps the tree at two levels.
  if (!options.isParent) category.parentId = options.parentId;
  category.isParent = options.isParent;
  // The starting time of the row. Later edits compare with it so that theirs comes out higher.
  category.at = Clock::toMillis(Clock::now());
  std::vector<Category>& categories = core_.rows().categories;
  std::vector<Category> list = categories;
  const std::size_t place = insertionPlace(list, bookId, type, options.isParent);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), category);
  categories = std::move(list);
  core_.markRowIdsStale("categories");
  core_.keepRecord(bookId, "add", "book", {.subjectId = category.id, .text = clamped});
  // A caller that adds several categories turns notify off for the earlier ones. Writing and
  // syncing happen either way.
  categoriesChanged_(bookId, options.notify);
  const std::string id = category.id;
  co_return id;
}

QCoro::Task<bool> BookSetup::updateCategory(std::int64_t color, std::string icon, std::string id, std::string name) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return false;
  const std::string clamped = clampedCategoryName(name);
  if (clamped.empty()) co_return false;
  std::vector<Category>& categories = core_.rows().categories;
  const auto found = std::find_if(categories.begin(), categories.end(),
                                  [&](const Category& each) { return each.bookId == bookId && each.id == id; });
  if (found == categories.end()) co_return false;
  // Copied because the list is replaced before the record is written, and the record needs the old
  // name.
  const Category old = *found;
  // An icon passed for a level-1 category is blanked before the comparison, so it does not count
  // as a change.
  const std::string newIcon = old.isParent ? std::string() : icon;
  const bool same = clamped == old.name && newIcon == old.icon && color == old.color;
  std::vector<Category> list = categories;
  for (Category& each : list) {
    if (each.bookId != bookId || each.id != id) continue;
    CategoryChanges changes;
    changes.name = clamped;
    changes.icon = each.isParent ? std::string() : icon;
    changes.color = color;
    // The time must grow even when this device's clock is behind: with the row at 1000 and the
    // clock at 900 the edit gets 1001. An unchanged category gets no new time, so it does not pass
    // for a newer edit.
    if (!same) changes.changedAt = std::max(Clock::toMillis(Clock::now()), each.at + 1);
    each = each.copyWith(changes);
  }
  categories = std::move(list);
  core_.markRowIdsStale("categories");
  // Saving without a change leaves no record but still notifies, writes and queues the book, and
  // answers true.
  if (!same) {
    const std::string text = clamped == old.name ? clamped : old.name + " → " + clamped;
    core_.keepRecord(bookId, "edit", "book", {.subjectId = id, .text = text});
  }
  categoriesChanged_(bookId);
  co_return true;
}

QCoro::Task<bool> BookSetup::deleteCategory(std::string id) {
  const std::string bookId = openBookId_();
  // Refused while an entry, a shortcut or a child category still points to this id, since those
  // references would be left without a category.
  if (!rights_.managesBook(bookId) || categoryHasEntries(id) || categoryHasChildren(id)) co_return false;
  std::vector<Category>& categories = core_.rows().categories;
  std::optional<std::string> name;
  std::vector<Category> list;
  for (const Category& each : categories) {
    if (each.bookId == bookId && each.id == id) {
      if (!name) name = each.name;
    } else {
      list.push_back(each);
    }
  }
  // Nothing matched, so the filtered copy is thrown away and the book stays untouched.
  if (!name) co_return false;
  categories = std::move(list);
  core_.markRowIdsStale("categories");
  core_.keepRecord(bookId, "delete", "book", {.subjectId = id, .text = *name});
  categoriesChanged_(bookId);
  co_return true;
}

QCoro::Task<> BookSetup::reorderCategories(TxType type, int from, int to, std::optional<std::string> parentId) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId) || type == TxType::transfer) co_return;
  std::vector<Category>& categories = core_.rows().categories;
  // The places count within one group: children of the same type under the same parent. Level-1
  // categories are never part of it, and no parent id selects the children that have none.
  const auto inSlot = [&](const Category& each) {
    return sameBookAndType(each, bookId, type) && !each.isParent && each.parentId == parentId;
  };
  std::vector<Category> slot;
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(slot), inSlot);
  const int count = static_cast<int>(slot.size());
  // An empty group has a count of 0, so any pair of places is refused here.
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) co_return;
  Category moved = slot[static_cast<std::size_t>(from)];
  slot.erase(slot.begin() + from);
  // The target is the place in the finished order: moving 0 to 2 in [a, b, c] gives [b, c, a].
  slot.insert(slot.begin() + to, std::move(moved));
  std::vector<Category> list = categories;
  std::size_t next = 0;
  for (Category& each : list) {
    // Refills the group's own rows in the new order and passes over everything between them. The
    // copy has as many matching rows as the group has members, and a row is tested before it is
    // overwritten, so the index cannot run past the end.
    if (inSlot(each)) each = slot[next++];
  }
  categories = std::move(list);
  core_.markRowIdsStale("categories");
  categoriesChanged_(bookId);
}

QCoro::Task<bool> BookSetup::moveCategory(std::string id, std::string groupId) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return false;
  const std::vector<Category>& categories = core_.rows().categories;
  const auto inBook = [&](const std::string& wanted) {
    return std::find_if(categories.begin(), categories.end(),
                        [&](const Category& each) { return each.bookId == bookId && each.id == wanted; });
  };
  // Both iterators point into the live list. They are valid until that list is replaced near the
  // end, so the copy and the place are worked out before then.
  const auto moved = inBook(id);
  const auto group = inBook(groupId);
  if (moved == categories.end() || group == categories.end()) co_return false;
  if (moved->isParent || !group->isParent || moved->type != group->type) co_return false;
  // Already in that group: a success, but with no new time, no record and no sync.
  if (moved->parentId == groupId) co_return true;
  CategoryChanges changes;
  changes.parentId = groupId;
  // Later than the row's present time even if the clock is behind, as in updateCategory().
  changes.changedAt = std::max(Clock::toMillis(Clock::now()), moved->at + 1);
  const Category placed = moved->copyWith(changes);
  std::vector<Category> list;
  list.reserve(categories.size());
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(list),
               [&](const Category& each) { return !(each.bookId == bookId && each.id == id); });
  // Last among the group's level-2 categories; a group without any leaves it where it stood.
  const auto lastChild = std::find_if(list.rbegin(), list.rend(), [&](const Category& each) {
    return each.bookId == bookId && !each.isParent && each.parentId == groupId;
  });
  // The distance from a reverse iterator to rend() is the element's index plus one. With the last
  // child at index 2 the result is 3, right behind it. In the other case the old index fits
  // because the category has already been taken out of the copy.
  const std::size_t place = lastChild != list.rend() ? static_cast<std::size_t>(list.rend() - lastChild)
                                                     : static_cast<std::size_t>(moved - categories.begin());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(place), placed);
  core_.rows().categories = std::move(list);
  core_.markRowIdsStale("categories");
  // The record holds the name alone; the old and new groups are not in it.
  core_.keepRecord(bookId, "edit", "book", {.subjectId = id, .text = placed.name});
  categoriesChanged_(bookId);
  co_return true;
}

void BookSetup::categoriesChanged_(const std::string& bookId, bool notify) {
  if (notify) core_.notifyListeners();
  // The write is tracked, not awaited, so a caller can return before it is done.
  core_.trackWrite(core_.persistBook(bookId, {.writeDocs = false, .writeShortcuts = false}));
  // The header is queued before the push, so that the push has it to send.
  core_.sync().enqueue(bookId, {"header"});
  core_.sync().pushCloud(bookId);
}

// Finds the transfer-fee category or makes it, with its parent if that is missing too. The sets
// hold the names accepted for an existing category; childName and parentName are used for new
// ones. Gives no value when no book is open, when something must be made without the manage right,
// or when a name turns out blank.
QCoro::Task<std::optional<std::string>> BookSetup::ensureTransferFeeCategory(std::string childName,
                                                                            std::set<std::string> childNames,
                                                                            std::string parentName,
                                                                            std::set<std::string> parentNames) {
  // Taken before the first co_await, so that the check after it can tell whether this object still
  // exists.
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = openBookId_();
  if (bookId.empty()) co_return std::nullopt;
  const std::vector<Category>& categories = core_.rows().categories;
  // Comes before the rights check: a member who may not change the set-up can still use a fee
  // category that is already there.
  if (const auto found = findTransferFeeCategory(categories, bookId, childNames, parentNames)) {
    const std::string id = found->id;
    co_return id;
  }
  if (!rights_.managesBook(bookId)) co_return std::nullopt;
  std::optional<std::string> parentId;
  for (const Category& each : categories) {
    if (sameBookAndType(each, bookId, TxType::expense) && each.isParent &&
        parentNames.contains(std::string(trimWhiteSpace(each.name)))) {
      parentId = each.id;
      break;
    }
  }
  if (!parentId) {
    CategoryAddOptions asParent;
    asParent.isParent = true;
    // Listeners are not told about a parent that has no child yet; adding the child notifies them
    // of both.
    asParent.notify = false;
    parentId = co_await addCategory(kFeeColor, std::string(), parentName, TxType::expense, asParent);
    // Must come before the next use of this object, which may have been destroyed during the wait.
    alive.check();
    if (!parentId) co_return std::nullopt;
  }
  CategoryAddOptions asChild;
  asChild.parentId = parentId;
  co_return co_await addCategory(kFeeColor, std::string("tax"), childName, TxType::expense, asChild);
}

bool BookSetup::categoryHasChildren(const std::string& id) const {
  const std::vector<Category>& categories = core_.rows().categories;
  // Children refer to their parent by id, so one match is enough to keep the parent from being
  // deleted.
  return std::any_of(categories.begin(), categories.end(),
                     [&](const Category& each) { return each.bookId == openBookId_() && each.parentId == id; });
}

bool BookSetup::categoryHasEntries(const std::string& id) const {
  const BookRows& rows = core_.rows();
  const bool inLedger = std::any_of(rows.transactions.begin(), rows.transactions.end(), [&](const Tx& tx) {
    return tx.bookId == rows.currentBookId && tx.categoryId == id;
  });
  // Shortcuts count as entries too: one that pointed to a deleted category would have nothing to
  // fill in.
  return inLedger || std::any_of(rows.shortcuts.begin(), rows.shortcuts.end(), [&](const ComposeShortcut& shortcut) {
           return shortcut.bookId == rows.currentBookId && shortcut.categoryId == id;
         });
}

// ---- merchants -------------------------------------------------------------
// Merchants are part of the book's set-up, so they take the manage right, as
// categories and accounts do.

std::optional<Merchant> BookSetup::addMerchant(const std::string& name, const std::string& icon) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) return std::nullopt;
  // The name is trimmed but, unlike an account or category name, not clamped. It is put on a
  // single line for the change record alone.
  const std::string trimmed(trimWhiteSpace(name));
  if (trimmed.empty()) return std::nullopt;
  Merchant merchant;
  merchant.id = core_.nextId("mer");
  merchant.bookId = bookId;
  merchant.name = trimmed;
  merchant.icon = icon;
  std::vector<Merchant>& merchants = core_.rows().merchants;
  std::vector<Merchant> list = merchants;
  // Goes to the end of the list, where a new account goes to the front.
  list.push_back(merchant);
  merchants = std::move(list);
  core_.keepRecord(bookId, "add", "book", {.subjectId = merchant.id, .text = "merchant:" + singleLine(trimmed)});
  core_.configChanged(bookId, {"acl"}, {});
  return merchant;
}

// Renames a merchant or changes its icon. An empty icon keeps the old one, and saving without a
// change answers true with no record and no sync.
bool BookSetup::updateMerchant(const std::string& icon, const std::string& id, const std::string& name) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) return false;
  const std::string trimmed(trimWhiteSpace(name));
  if (trimmed.empty()) return false;
  BookRows& rows = core_.rows();
  std::vector<Merchant>& merchants = rows.merchants;
  // With a repeated id the last row gives the old values, as in updateAccount(), while the loop
  // below changes all rows of that id in this book.
  const auto last = std::find_if(merchants.rbegin(), merchants.rend(),
                                 [&](const Merchant& each) { return each.bookId == bookId && each.id == id; });
  if (last == merchants.rend()) return false;
  const Merchant old = *last;
  const std::string newIcon = icon.empty() ? old.icon : icon;
  if (trimmed == old.name && newIcon == old.icon) return true;
  std::vector<Merchant> list = merchants;
  for (Merchant& each : list) {
    if (each.bookId != bookId || each.id != id) continue;
    MerchantChanges changes;
    changes.name = trimmed;
    changes.icon = newIcon;
    each = each.copyWith(changes);
  }
  merchants = std::move(list);
  core_.markRowIdsStale("merchants");
  core_.markRowIdsStale("accounts");
  std::vector<std::string> keys{"acl"};
  if (newIcon != old.icon) {
    std::vector<Account> accountList = rows.accounts;
    for (Account& each : accountList) {
      // Only accounts that still show the merchant's old icon follow it. When "shop" becomes
      // "cafe", an account with "shop" changes too, while one given "card" keeps it.
      if (each.bookId != bookId || each.merchantId != id || each.icon != old.icon) continue;
      AccountChanges changes;
      changes.icon = newIcon;
      each = each.copyWith(changes);
      // Each account changed gets its own key, so that it is queued for sync along with the
      // merchant.
      keys.push_back("account:" + each.id);
    }
    rows.accounts = std::move(accountList);
  }
  const std::string text =
      trimmed == old.name ? singleLine(trimmed) : singleLine(old.name) + " → " + singleLine(trimmed);
  core_.keepRecord(bookId, "edit", "book", {.subjectId = id, .text = text});
  core_.configChanged(bookId, keys, {});
  return true;
}

bool BookSetup::deleteMerchant(const std::string& id) {
  const std::string bookId = openBookId_();
  // Accounts refer to their merchant by id, so it stays as long as one in this book does.
  if (!rights_.managesBook(bookId) || merchantInUse(id)) return false;
  std::vector<Merchant>& merchants = core_.rows().merchants;
  std::optional<std::string> name;
  std::vector<Merchant> list;
  for (const Merchant& each : merchants) {
    if (each.bookId == bookId && each.id == id) {
      // The name is kept for the record, and its absence afterwards shows that no row matched.
      if (!name) name = each.name;
    } else {
      list.push_back(each);
    }
  }
  if (!name) return false;
  merchants = std::move(list);
  core_.markRowIdsStale("merchants");
  core_.keepRecord(bookId, "delete", "book", {.subjectId = id, .text = *name});
  core_.configChanged(bookId, {"acl"}, {});
  return true;
}

bool BookSetup::merchantInUse(const std::string& id) const {
  const std::vector<Account>& accounts = core_.rows().accounts;
  // Hidden accounts count as well, since they still belong to the merchant.
  return std::any_of(accounts.begin(), accounts.end(),
                     [&](const Account& each) { return each.bookId == openBookId_() && each.merchantId == id; });
}

}  // namespace voma
