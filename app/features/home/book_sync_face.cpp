/*
 * Keeps the icon and label of one book's sync activity; an accepted new book id or locale calls
 * rebuild, the virtual hook where a subclass reads the state again.
 */
#include "features/home/book_sync_face.h"

#include "features/home/sync_status_rules.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace voma {

void BookSyncFace::setBookId(const QString& id) {
  if (id == bookId_) return;
  bookId_ = id;
  rebuild();
}

void BookSyncFace::setLocaleName(const QString& name) {
  if (name == localeName_ || !isSupportedLocale(name)) return;
  localeName_ = name;
  rebuild();
}

// With neither a set id nor a state, the result is an empty string.
std::string BookSyncFace::shownBook(const AppState* state) const {
  return !bookId_.isEmpty() || !state ? bookId_.toStdString() : state->currentBookId;
}

void BookSyncFace::showActivity(const SyncActivity& activity) {
  icon_ = syncActivityIcon(activity);
  label_ = syncActivityLabel(lookupAppLocalizations(localeName_), activity);
}

}  // namespace voma
