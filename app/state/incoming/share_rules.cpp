/*
 * Answers from the shared application state which books may take incoming files and whether
 * serving them has to wait; nothing is stored or changed here.
 */
#include "state/incoming/share_rules.h"

#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "state/state_core.h"

namespace voma {

bool shareCanWrite(const StateCore& core, const BookRights& rights, const std::string& bookId) {
  // Rights are not looked at before the contents are open, so a closed book stays on offer and is
  // judged only once it is open.
  if (!core.bookContentsReady(bookId)) return true;
  const ResolvedPerms perms = rights.myPermsIn(bookId);
  return perms.addExpense || perms.addIncome || perms.addTransfer || perms.addAdvance || perms.addReimburse ||
         perms.addCollect || perms.addPayment;
}

std::vector<std::string> shareWritableBooks(const StateCore& core, const BookRights& rights) {
  std::vector<std::string> writable;
  for (const Book& book : core.rows().books) {
    if (shareCanWrite(core, rights, book.id)) writable.push_back(book.id);
  }
  return writable;
}

bool shareHeld(const StateCore& core, const BookCatalog& catalog, const AppLock& lock) {
  if (catalog.pendingRemovedBook()) return true;
  if (lock.keyLost || lock.isLocked()) return true;
  // An empty id means there is no current book, and that holds nothing back.
  const std::string& current = core.rows().currentBookId;
  return !current.empty() && !core.bookContentsReady(current);
}

}  // namespace voma
