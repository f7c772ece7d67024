#pragma once
// The account scope of a role while it is picked: either all of the book's
// accounts, or the ids ticked, in the order they were ticked. Unticking one while
// all are covered keeps the others; ticking the last one covers all again.
#include <string>
#include <vector>

namespace voma {

struct AccountScopeDraft {
  bool all = false;
  std::vector<std::string> selected;

  bool ticked(const std::string& accountId) const;
  void toggleAll(bool on);
  // `bookAccounts`: the ids of every account of the book, in the book's order.
  void toggleOne(const std::string& accountId, bool on, const std::vector<std::string>& bookAccounts);
  // What the role keeps: with no account in the book nothing is covered, and the
  // list is empty whenever all accounts are.
  AccountScopeDraft settled(const std::vector<std::string>& bookAccounts) const;
};

}  // namespace voma
