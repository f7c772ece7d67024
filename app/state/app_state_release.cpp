// Which books' contents are in memory: a book marked loaded, the contents of the
// books no longer on screen let go, and what opening a book asks of the core.
#include <set>

#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"
#include "state/transfer/saved_cloud_rules.h"
#include "state/tx_id_scan.h"

namespace voma {
namespace {

template <class Row>
void dropBookRows(std::vector<Row>& rows, const std::string& bookId) {
  std::erase_if(rows, [&](const Row& row) { return row.bookId == bookId; });
}

}  // namespace

void AppState::markLoaded_(const std::string& bookId) {
  loaded_.insert(bookId);
  sync_->stampCatalogEdits(bookId, true);
}

void AppState::publishNow_() {
  notifyPending_ = false;
  emit changed();
  views_->noteBadge(false);
}

const SavedCloud* AppState::savedCloudByUrl(const std::string& url) const { return cloudByUrl(savedClouds, url); }

// ---- releasing ---------------------------------------------------------------

void AppState::releaseOthers_(const std::string& keepBookId) {
  std::set<std::string> ids(loaded_.begin(), loaded_.end());
  for (const Book& each : books) ids.insert(each.id);
  for (const std::string& id : ids) {
    if (!id.empty() && id != keepBookId && !sync_->syncRunning(id)) releaseBookPlain_(id);
  }
}

void AppState::releaseAllBooks_() {
  std::set<std::string> ids(loaded_.begin(), loaded_.end());
  for (const Book& each : books) ids.insert(each.id);
  for (const auto& [id, members] : rows_.members) ids.insert(id);
  for (const std::string& id : ids) {
    if (!id.empty()) releaseBookPlain_(id);
  }
}

// The book's key, its mode mark, exchange rates and change history stay.
void AppState::releaseBookPlain_(const std::string& bookId) {
  loaded_.erase(bookId);
  rows_.members.erase(bookId);
  dropBookRows(accounts, bookId);
  dropBookRows(transactions, bookId);
  dropBookRows(merchants, bookId);
  dropBookRows(rows_.ownerDevices, bookId);
  dropBookRows(rows_.groups, bookId);
  dropBookRows(rows_.pipelines, bookId);
  dropBookRows(rows_.docs, bookId);
  dropBookRows(rows_.shortcuts, bookId);
  dropBookRows(categories, bookId);
  rows_.features.erase(bookId);
  // The id marks stay: removals never lower them, a list that shrank is read again
  // by the next lift, and the ids of released entries only keep a new id further
  // from them. Marking them stale would rescan every entry on the UI thread.
}

// ---- what opening a book asks of the core --------------------------------------

void AppState::refreshTodo() { views_->refreshTodo(false); }

}  // namespace voma
