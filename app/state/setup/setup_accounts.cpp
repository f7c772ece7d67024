// The accounts of the open book: adding, changing, deleting and reordering them,
// and the look-ups the account pages make before they offer a change.
#include <algorithm>
#include <limits>

#include "domain/names/book_name.h"
#include "domain/money/currencies.h"
#include "domain/figures/figures.h"
#include "domain/money/money.h"
#include "domain/common/white_space.h"
#include "state/setup/book_setup.h"
#include "domain/records/account_look.h"
#include "domain/records/account_title.h"

namespace voma {

namespace {

// Adding, editing and the duplicate check share this, so a typed name is compared in the form in
// which it would be stored. A blank name comes out empty, which the changes below refuse.
std::string clampedAccountName(const std::string& name) { return clampAccountName(trimWhiteSpace(name)); }

// A document can name an account in three places. The deletion count and the currency lock both
// rely on this test, so a new account field on documents belongs here as well.
bool usesAccount(const BookDoc& doc, const std::string& id) {
  return doc.fromAccountId == id || doc.toAccountId == id || doc.receivableAccountId == id;
}

// Moves one element of a list from one place to another.
template <class T>
void moveWithin(std::vector<T>& list, int from, int to) {
  // The target is the element's index in the finished list: moving 0 to 2 in [a, b, c, d] gives
  // [b, c, a, d]. The indexes are not checked here, so callers ask validMove() first.
  T moved = list[static_cast<std::size_t>(from)];
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
}

// Equal places count as invalid because there is nothing to move. An empty list fails for any pair
// of indexes.
bool validMove(int from, int to, std::size_t size) {
  const int count = static_cast<int>(size);
  return from != to && from >= 0 && to >= 0 && from < count && to < count;
}

}  // namespace

// ---- changes ---------------------------------------------------------------

void BookSetup::addAccount(const std::string& currency, std::optional<std::string> icon,
                          std::optional<std::string> merchantId, const std::string& name, std::int64_t openingCents,
                          AccountType type) {
  // A copy, because openBookId_() returns a reference into the rows.
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) return;
  const std::string clamped = clampedAccountName(name);
  if (clamped.empty()) return;
  BookRows& rows = core_.rows();
  const Merchant* merchant = nullptr;
  for (const Merchant& each : rows.merchants) {
    if (merchantId && each.id == *merchantId) {
      merchant = &each;
      break;
    }
  }
  const AccountLook look = accountTypeLook(type);
  Account account;
  account.id = core_.nextId("acc");
  account.bookId = bookId;
  account.name = clamped;
  account.currency = currency;
  // The icon given wins, then the merchant's, then the one of the account type. updateMerchant()
  // later relies on this: accounts that still show the merchant's icon follow when it changes.
  account.icon = icon ? *icon : merchant ? merchant->icon : std::string(look.icon);
  account.color = look.color;
  account.openingCents = openingCents;
  account.type = type;
  account.merchantId = std::move(merchantId);
  std::vector<Account> list;
  list.reserve(rows.accounts.size() + 1);
  // A new account goes to the front; the others keep their order behind it.
  list.push_back(account);
  list.insert(list.end(), rows.accounts.begin(), rows.accounts.end());
  rows.accounts = std::move(list);
  core_.markRowIdsStale("accounts");
  core_.keepRecord(bookId, "add", "account", {.subjectId = account.id, .text = clamped});
  core_.configChanged(bookId, {"account:" + account.id, "acl"}, {});
}

// Decides whether the currency may still change freely. One transaction in the open book is enough
// to lock it; otherwise a pending or returned document does. Documents in other states do not
// count here.
bool BookSetup::accountCurrencyLocked_(const std::string& id) const {
  if (accountHasLedger(id)) return true;
  // A document still on its way settles in the account's present currency.
  const std::vector<BookDoc>& docs = core_.rows().docs;
  return std::any_of(docs.begin(), docs.end(), [&](const BookDoc& doc) {
    return doc.bookId == openBookId_() && usesAccount(doc, id) &&
           (doc.status == BookDocStatus::pending || doc.status == BookDocStatus::returned);
  });
}

void BookSetup::updateAccount(const std::string& currency, bool hidden, const std::string& icon,
                             const std::string& accountId, const std::string& name) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) return;
  const std::string clamped = clampedAccountName(name);
  if (clamped.empty()) return;
  BookRows& rows = core_.rows();
  // Searches from the end, so with a repeated id the last row supplies the old values. The loop
  // further down changes each row with that id.
  const auto last = std::find_if(rows.accounts.rbegin(), rows.accounts.rend(),
                                 [&](const Account& each) { return each.id == accountId; });
  if (last == rows.accounts.rend() || last->bookId != bookId) return;
  // Copied because the list is replaced below, while the old name is still needed for the change
  // record.
  const Account old = *last;
  std::string newCurrency = currency;
  if (accountCurrencyLocked_(accountId)) {
    const std::vector<std::string> twins = ledgerSwapCurrencies(old.currency);
    const bool twin = std::find(twins.begin(), twins.end(), upperAscii(currency)) != twins.end();
    // A locked account may move only to one of the swap currencies of its present one. Any other
    // choice falls back to the old currency without refusing the rest of the edit, so a new name
    // or icon is still kept.
    if (currency != old.currency && !twin) newCurrency = old.currency;
  }
  // Compared after the currency fallback, so an edit that asked for nothing but a refused currency
  // ends here with no record and no sync.
  if (clamped == old.name && newCurrency == old.currency && icon == old.icon && hidden == old.hidden) return;
  std::int64_t opening = old.openingCents;
  const double scale = unitsScale(old.currency, newCurrency);
  // Amounts are kept as whole units, so two currencies with different units need the opening
  // balance scaled to keep its value. A scale of 1 leaves the figure untouched, and the largest
  // 64-bit value is passed as the limit.
  if (scale != 1) opening = scaledUnitsClamped(old.openingCents, 1, scale, std::numeric_limits<std::int64_t>::max());
  AccountChanges changes;
  changes.name = clamped;
  changes.currency = newCurrency;
  changes.icon = icon;
  changes.openingCents = opening;
  changes.hidden = hidden;
  std::vector<Account> list = rows.accounts;
  for (Account& each : list) {
    if (each.id == accountId) each = each.copyWith(changes);
  }
  rows.accounts = std::move(list);
  core_.markRowIdsStale("accounts");
  // Renaming "Cash" to "Wallet" is recorded as "Cash → Wallet"; a change of icon or visibility
  // alone records just the name.
  const std::string text = clamped == old.name ? clamped : old.name + " → " + clamped;
  core_.keepRecord(bookId, "edit", "account", {.subjectId = accountId, .text = text});
  core_.configChanged(bookId, {"account:" + accountId, "acl"}, {.writeDocs = false, .writeShortcuts = false});
}

bool BookSetup::deleteAccount(const std::string& accountId) {
  const std::string bookId = openBookId_();
  // accountInUse() ignores voided documents, so an account that nothing else uses can be deleted.
  if (!rights_.managesBook(bookId) || accountInUse(accountId)) return false;
  BookRows& rows = core_.rows();
  const bool exists = std::any_of(rows.accounts.begin(), rows.accounts.end(), [&](const Account& each) {
    return each.id == accountId && each.bookId == bookId;
  });
  if (!exists) return false;
  std::string name;
  std::vector<Account> list;
  for (const Account& each : rows.accounts) {
    if (each.id == accountId) {
      // Kept for the delete record: deletedAccountName() reads the name back from there once the
      // account is gone.
      name = each.name;
    } else {
      list.push_back(each);
    }
  }
  rows.accounts = std::move(list);
  core_.markRowIdsStale("accounts");
  core_.keepRecord(bookId, "delete", "account", {.subjectId = accountId, .text = name});
  core_.accountDeleted(bookId, accountId);
  return true;
}

// Rearranges just the accounts listed and leaves the others in their places. With rows A, B, C, D
// and ids [A, C, D], moving 2 to 0 gives the order D, A, C and the rows D, B, A, C.
QCoro::Task<> BookSetup::reorderAccounts(std::vector<std::string> ids, int from, int to) {
  if (!validMove(from, to, ids.size())) co_return;
  moveWithin(ids, from, to);
  BookRows& rows = core_.rows();
  std::map<std::string, const Account*> named;
  // Points into the live list, which therefore must not be replaced until the copy has been
  // filled. For a repeated id the first row is taken.
  for (const Account& each : rows.accounts) named.try_emplace(each.id, &each);
  for (const std::string& id : ids) {
    // One unknown id refuses the whole move, before anything has changed.
    if (!named.contains(id)) co_return;
  }
  const std::set<std::string> listed(ids.begin(), ids.end());
  std::vector<Account> list = rows.accounts;
  std::size_t next = 0;
  for (Account& each : list) {
    // The bound matters when more rows carry a listed id than there are ids; the rows left over
    // stay as they are.
    if (listed.contains(each.id) && next < ids.size()) each = *named.at(ids[next++]);
  }
  rows.accounts = std::move(list);
  core_.markRowIdsStale("accounts");
  core_.notifyListeners();
  // The write is tracked but not awaited, so the caller continues while it runs.
  core_.trackWrite(core_.persistBook(rows.currentBookId, {.writeDocs = false, .writeShortcuts = false}));
}

// Moves a whole merchant group among the accounts of one type in the open book. With rows X1, Y1,
// X2 and groups [X, Y], moving 1 to 0 lays out Y1, X1, X2. Within a group the order stays.
QCoro::Task<> BookSetup::reorderMerchantGroups(AccountType type, std::vector<std::optional<std::string>> groups,
                                              int from, int to) {
  if (!validMove(from, to, groups.size())) co_return;
  moveWithin(groups, from, to);
  std::vector<std::size_t> places;
  std::map<std::optional<std::string>, std::vector<Account>> members;
  BookRows& rows = core_.rows();
  for (std::size_t i = 0; i < rows.accounts.size(); ++i) {
    const Account& each = rows.accounts[i];
    if (each.bookId != rows.currentBookId || each.type != type) continue;
    // Accounts of a group that is not listed keep their places and take no part in the layout.
    if (std::find(groups.begin(), groups.end(), each.merchantId) == groups.end()) continue;
    places.push_back(i);
    members[each.merchantId].push_back(each);
  }
  std::vector<Account> laidOut;
  for (const auto& key : groups) {
    auto& group = members[key];
    laidOut.insert(laidOut.end(), group.begin(), group.end());
    group.clear();  // a key listed twice lays its accounts out once
  }
  std::vector<Account> list = rows.accounts;
  // The two lists are equally long: each place recorded put one account under a listed key, and
  // each key lays out its accounts exactly once.
  for (std::size_t i = 0; i < places.size(); ++i) list[places[i]] = laidOut[i];
  rows.accounts = std::move(list);
  core_.markRowIdsStale("accounts");
  core_.notifyListeners();
  // Nothing of this object is used after the await, so no lifetime check follows it.
  co_await core_.persistBook(rows.currentBookId, {});
}

// ---- look-ups --------------------------------------------------------------

bool BookSetup::hasAccountName(const std::optional<std::string>& merchantId, const std::string& name, AccountType type,
                              const std::optional<std::string>& exceptId) const {
  const std::string clamped = clampedAccountName(name);
  const std::vector<Account>& accounts = core_.rows().accounts;
  return std::any_of(accounts.begin(), accounts.end(), [&](const Account& each) {
    // Names need to differ only within the same type and merchant; no merchant is a group of its
    // own. An account being edited passes its own id as exceptId so as not to clash with itself,
    // and without one no account is left out.
    return each.bookId == openBookId_() && each.id != exceptId && each.type == type &&
           each.merchantId == merchantId && each.name == clamped;
  });
}

bool BookSetup::accountInUse(const std::string& accountId) const {
  const auto [docs, txs] = accountDeletionUsage(accountId);
  return docs > 0 || txs > 0;
}

std::pair<int, int> BookSetup::accountDeletionUsage(const std::string& accountId) const {
  const BookRows& rows = core_.rows();
  const auto docs = std::count_if(rows.docs.begin(), rows.docs.end(), [&](const BookDoc& doc) {
    return doc.bookId == rows.currentBookId && doc.status != BookDocStatus::voided && usesAccount(doc, accountId);
  });
  const auto txs = std::count_if(rows.transactions.begin(), rows.transactions.end(), [&](const Tx& tx) {
    // A transfer from an account to itself counts once.
    return tx.bookId == rows.currentBookId && (tx.accountId == accountId || tx.toAccountId == accountId);
  });
  return {static_cast<int>(docs), static_cast<int>(txs)};
}

// Asks about transactions alone and stops at the first, unlike the deletion count, which also
// covers documents.
bool BookSetup::accountHasLedger(const std::string& accountId) const {
  const std::vector<Tx>& transactions = core_.rows().transactions;
  return std::any_of(transactions.begin(), transactions.end(), [&](const Tx& tx) {
    return tx.bookId == openBookId_() && (tx.accountId == accountId || tx.toAccountId == accountId);
  });
}

std::string BookSetup::accountTitle(const Account& account, bool withCurrency) const {
  return voma::accountTitle(account, core_.rows().merchants, withCurrency);
}

std::int64_t BookSetup::accountBalance(const Account& account) const {
  // Uses the account's own book, not the open one. The result must hold an entry for this id, as
  // at() throws when it is missing.
  return accountBalances({account}, core_.rows().transactions, account.bookId).at(account.id);
}

std::optional<std::string> BookSetup::deletedAccountName(const std::string& accountId) const {
  const BookRows& rows = core_.rows();
  const auto history = rows.history.find(rows.currentBookId);
  if (history == rows.history.end()) return std::nullopt;
  const OpRecord* newest = nullptr;
  for (const OpRecord& record : history->second) {
    if (record.scope != "account" || record.action != "delete" || record.subjectId != accountId) continue;
    // Strictly later, so of two deletions at the same time the first one met stays.
    if (!newest || record.at > newest->at) newest = &record;
  }
  if (!newest) return std::nullopt;
  // An empty string means that the deletion was recorded without a name; no value means that no
  // deletion was found.
  return newest->text.value_or("");
}

}  // namespace voma
