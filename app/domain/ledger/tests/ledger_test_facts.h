/*
 * Implements the LedgerFacts lookups over plain containers that a test fills by hand, and builds
 * entries with the few fields the rules need. Entries are not part of the book, so they may name
 * accounts, members or documents that it lacks, which is how tests reach the fallbacks. Lookups
 * return pointers into the vectors, valid only until that vector grows.
 */
#pragma once
// A small book for the ledger's rules: records held in vectors, looked up by id.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "domain/ledger/ledger_facts.h"

namespace voma::tests {

// A missing id and an unmatched one both give null; among duplicate ids the first record added
// wins.
template <class T>
const T* findById(const std::vector<T>& list, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  const auto it = std::find_if(list.begin(), list.end(), [&](const T& each) { return each.id == *id; });
  return it == list.end() ? nullptr : &*it;
}

struct TestFacts : LedgerFacts {
  std::vector<Category> categories;
  std::vector<Account> accounts;
  std::vector<Merchant> merchants;
  std::vector<BookDoc> docs;
  std::map<std::string, std::string> labels;

  const Category* category(const std::optional<std::string>& id) const override { return findById(categories, id); }
  const Account* account(const std::optional<std::string>& id) const override { return findById(accounts, id); }
  std::string accountTitle(const Account& account) const override {
    return account.name + "(" + account.currency + ")";
  }
  std::string memberLabel(const std::string& memberId) const override {
    const auto it = labels.find(memberId);
    return it == labels.end() ? std::string() : it->second;
  }
  const Merchant* merchant(const std::string& id) const override { return findById(merchants, id); }
  const BookDoc* doc(const std::optional<std::string>& id) const override { return findById(docs, id); }

  // The reference lets a test set further fields, but the next addAccount may invalidate it.
  Account& addAccount(const std::string& id, const std::string& currency = "CNY",
                      AccountType type = AccountType::cash) {
    Account a;
    a.id = id;
    a.name = id;
    a.currency = currency;
    a.type = type;
    accounts.push_back(a);
    return accounts.back();
  }
  void addCategory(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt) {
    Category c;
    c.id = id;
    c.name = name;
    c.parentId = std::move(parent);
    categories.push_back(c);
  }
};

inline Tx tx(const std::string& id, TxType type, std::int64_t cents, const std::string& account, TimePoint at,
             const std::string& currency = "CNY") {
  Tx t;
  t.id = id;
  t.type = type;
  t.amountCents = cents;
  // The base amount equals the amount whatever the currency, so 9 EUR cents also count as 9 in
  // base sums.
  t.baseCents = cents;
  t.accountId = account;
  t.happenedAt = at;
  t.currency = currency;
  return t;
}

// The pointers refer to the caller's entries, so pass a named vector that outlives them and does
// not grow.
inline std::vector<const Tx*> pointers(const std::vector<Tx>& txs) {
  std::vector<const Tx*> out;
  for (const Tx& t : txs) out.push_back(&t);
  return out;
}

}  // namespace voma::tests
