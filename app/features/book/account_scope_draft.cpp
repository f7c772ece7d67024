/*
 * Holds an account selection as either an all flag or a list of ids and moves between the two
 * forms as ticks change.
 */
#include "features/book/account_scope_draft.h"

#include <algorithm>

namespace voma {
namespace {

bool coversEvery(const std::vector<std::string>& selected, const std::vector<std::string>& bookAccounts) {
  // all_of is true for an empty range, so the first test keeps a book without accounts from
  // counting as covered.
  return !bookAccounts.empty() && std::all_of(bookAccounts.begin(), bookAccounts.end(), [&](const std::string& id) {
    return std::find(selected.begin(), selected.end(), id) != selected.end();
  });
}

}  // namespace

bool AccountScopeDraft::ticked(const std::string& accountId) const {
  return all || std::find(selected.begin(), selected.end(), accountId) != selected.end();
}

void AccountScopeDraft::toggleAll(bool on) {
  all = on;
  selected.clear();
}

void AccountScopeDraft::toggleOne(const std::string& accountId, bool on, const std::vector<std::string>& bookAccounts) {
  if (all) {
    // With a, b and c in the book, unticking b writes out a, b, c here and the erase below leaves
    // a, c.
    all = false;
    selected = bookAccounts;
  }
  // Erasing before appending keeps an id that is ticked twice from being listed twice.
  std::erase(selected, accountId);
  if (on) selected.push_back(accountId);
  if (coversEvery(selected, bookAccounts)) toggleAll(true);
}

AccountScopeDraft AccountScopeDraft::settled(const std::vector<std::string>& bookAccounts) const {
  const bool covers = !bookAccounts.empty() && (all || coversEvery(selected, bookAccounts));
  return covers ? AccountScopeDraft{true, {}} : AccountScopeDraft{false, selected};
}

}  // namespace voma
