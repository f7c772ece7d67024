// What the book keys (state/book_keys.h) depend on, and the books' own PIN locks.
#include <QDebug>

#include "domain/crypto/secret_store.h"
#include "domain/sync/sync_locked.h"
#include "state/app_state.h"
#include "state/profile/app_lock.h"

namespace voma {

SecretStore& AppState::secrets() const { return store_->secrets(); }

BookKeys::Needs AppState::keyNeeds_() {
  // Each lambda reads the state when called and captures a bare this, so it must not run after
  // this AppState is gone. appKey names its return type because a lambda would otherwise return a
  // copy, not the reference.
  return {.store = [this] { return store_.get(); },
          .locked = [this] { return isLocked(); },
          .appLockOn = [this] { return appLockOn(); },
          .appKey = [this]() -> const std::optional<Bytes>& { return appKey(); },
          .dropping = [this](const std::string& bookId) { return droppingBooks_.contains(bookId); },
          .stays = [this](const std::string& bookId) { return bookStays_(bookId); }};
}

bool AppState::bookStays_(const std::string& bookId) const {
  // A book being dropped, or with its removal pending, does not stay even while it is still
  // listed.
  return bookById(bookId) && !droppingBooks_.contains(bookId) && !removalPendingFor(bookId);
}

// ---- the books' own PIN locks ------------------------------------------------

QCoro::Task<> AppState::persistLocks_() {
  pinLocks_.write(*prefs_);
  co_return;
}

}  // namespace voma
