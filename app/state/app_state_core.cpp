// A deleted account forgotten in every row that names it, the catalog record the
// sync host writes, and whether a book's removal notice waits.
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/app_state_sync_host.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/profile/app_profile.h"

namespace voma {

// Grants, groups and shortcuts of the book no longer name a deleted account.
void AppState::dropAccountEverywhere_(const std::string& bookId, const std::string& accountId) {
  if (const auto found = rows_.members.find(bookId); found != rows_.members.end()) {
    std::vector<Person> people = found->second;
    for (Person& person : people) {
      if (!person.grantedAccountIds) continue;
      std::vector<std::string> grants = *person.grantedAccountIds;
      if (std::erase(grants, accountId) == 0) continue;
      PersonChanges changes;
      changes.grantedAccountIds = std::move(grants);
      person = person.copyWith(changes);
    }
    rows_.members[bookId] = std::move(people);
  }
  std::vector<PermissionGroup> groups = rows_.groups;
  for (PermissionGroup& group : groups) {
    if (group.bookId != bookId) continue;
    std::vector<std::string> ids = group.accountIds;
    if (std::erase(ids, accountId) == 0) continue;
    PermissionGroupChanges changes;
    changes.accountIds = std::move(ids);
    group = group.copyWith(changes);
  }
  rows_.groups = std::move(groups);
  std::vector<ComposeShortcut> shortcuts = rows_.shortcuts;
  for (ComposeShortcut& shortcut : shortcuts) {
    if (shortcut.bookId != bookId) continue;
    if (shortcut.accountId == accountId) shortcut.accountId.reset();
    if (shortcut.toAccountId == accountId) shortcut.toAccountId.reset();
  }
  rows_.shortcuts = std::move(shortcuts);
}

Json AppState::catalogPlain(const std::string& bookId) const {
  // Reading the catalog record changes nothing.
  return StateSyncHost(const_cast<AppState&>(*this)).catalogPlain(bookId);
}

bool AppState::removalPendingFor(const std::string& bookId) const { return catalog_->removalPendingFor(bookId); }

}  // namespace voma
