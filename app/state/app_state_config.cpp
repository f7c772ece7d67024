// What every change of a book's set-up shares: the write, sync keys and push
// that follow its change record.
#include "state/app_state.h"

namespace voma {

void AppState::configChanged_(const std::string& bookId, const std::vector<std::string>& keys,
                              BookWriteOptions writes) {
  notifyListeners();
  trackWrite(persistBook(bookId, writes));
  if (!keys.empty()) sync_->enqueue(bookId, keys);
  sync_->pushCloud(bookId);
}

}  // namespace voma
