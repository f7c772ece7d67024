// The state's side of StateCore and BookHolding: what the subsystems reach of
// the shared core, and the writes and sync keys that follow their changes.
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/app_state_sync_host.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/profile/app_profile.h"

namespace voma {

std::string AppState::baseCurrencyOf(const std::string& bookId) const { return baseCurrencyOf_(bookId); }

void AppState::keepRecord(const std::string& bookId, const std::string& action, const std::string& scope,
                          const OpFields& fields) {
  keepOps(bookId, {op(action, scope, fields)});
}

void AppState::configChanged(const std::string& bookId, const std::vector<std::string>& keys,
                             BookWriteOptions writes) {
  notifyListeners();
  trackWrite(persistBook(bookId, writes));
  if (!keys.empty()) sync_->enqueue(bookId, keys);
  sync_->pushCloud(bookId);
}

QCoro::Task<> AppState::persistLedgerOf(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  if (bookId == currentBookId) {
    co_await persistLedger();
    alive.check();
    co_return;
  }
  co_await persistBook(bookId);
  alive.check();
  sync_->enqueue(bookId, {"acl"});
  sync_->pushCloudSoon(bookId);
  co_await persistCatalog();
}

void AppState::accountDeleted(const std::string& bookId, const std::string& accountId) {
  dropAccountEverywhere_(bookId, accountId);
  notifyListeners();
  trackWrite(persistBook(bookId, {.writeDocs = false}));
  sync_->dequeue(bookId, {"account:" + accountId});
  sync_->dropGoneAccountKeys(bookId, bookAccounts(bookId));
  sync_->enqueue(bookId, {"header", "acl"});
  trackWrite(persistOutbox_());
  sync_->pushCloud(bookId);
}

// Grants, groups and shortcuts of the book no longer name a deleted account.
void AppState::dropAccountEverywhere_(const std::string& bookId, const std::string& accountId) {
  if (const auto found = membersByBook_.find(bookId); found != membersByBook_.end()) {
    std::vector<Person> people = found->second;
    for (Person& person : people) {
      if (!person.grantedAccountIds) continue;
      std::vector<std::string> grants = *person.grantedAccountIds;
      if (std::erase(grants, accountId) == 0) continue;
      PersonChanges changes;
      changes.grantedAccountIds = std::move(grants);
      person = person.copyWith(changes);
    }
    membersByBook_[bookId] = std::move(people);
  }
  std::vector<PermissionGroup> groups = permGroups_;
  for (PermissionGroup& group : groups) {
    if (group.bookId != bookId) continue;
    std::vector<std::string> ids = group.accountIds;
    if (std::erase(ids, accountId) == 0) continue;
    PermissionGroupChanges changes;
    changes.accountIds = std::move(ids);
    group = group.copyWith(changes);
  }
  permGroups_ = std::move(groups);
  std::vector<ComposeShortcut> shortcuts = shortcuts_;
  for (ComposeShortcut& shortcut : shortcuts) {
    if (shortcut.bookId != bookId) continue;
    if (shortcut.accountId == accountId) shortcut.accountId.reset();
    if (shortcut.toAccountId == accountId) shortcut.toAccountId.reset();
  }
  shortcuts_ = std::move(shortcuts);
}

Json AppState::catalogPlain(const std::string& bookId) const {
  // Reading the catalog record changes nothing.
  return StateSyncHost(const_cast<AppState&>(*this)).catalogPlain(bookId);
}

void AppState::persistLedgerSoon() {
  trackWrite(startTask_([this](LifeWatch) { return persistLedger(); }));
}

bool AppState::removalPendingFor(const std::string& bookId) const { return catalog_->removalPendingFor(bookId); }

void AppState::holdNewBook(const std::string& bookId) {
  markLoaded_(bookId);
  modeKnown_.insert(bookId);
  releaseOthers_(bookId);
}

void AppState::stopOpening(const std::string& bookId) {
  if (opening_->openingBookId() == bookId) opening_->clear(bookId);
}

void AppState::forgetJoin(const std::string& bookId) {
  joinedBooks_.erase(bookId);
  keeperBooks_.erase(bookId);
}

SelfProfile AppState::selfProfile() const {
  return profile_->self();
}

}  // namespace voma
