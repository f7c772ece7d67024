#include "state/incoming/share_rules.h"

#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/profile/app_lock.h"

namespace voma {

bool shareCanWrite(const AppState& state, const std::string& bookId) {
  if (!state.bookContentsReady(bookId)) return true;
  const ResolvedPerms perms = state.members().myPermsIn(bookId);
  return perms.addExpense || perms.addIncome || perms.addTransfer || perms.addAdvance || perms.addReimburse ||
         perms.addCollect || perms.addPayment;
}

std::vector<std::string> shareWritableBooks(const AppState& state) {
  std::vector<std::string> writable;
  for (const Book& book : state.books) {
    if (shareCanWrite(state, book.id)) writable.push_back(book.id);
  }
  return writable;
}

bool shareHeld(const AppState& state) {
  if (state.catalog().pendingRemovedBook()) return true;
  const AppLock& lock = state.appLock();
  if (lock.keyLost || lock.isLocked()) return true;
  return !state.currentBookId.empty() && !state.bookContentsReady(state.currentBookId);
}

}  // namespace voma
