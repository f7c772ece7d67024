/*
 * Copies the state's books into maps that QML can read and passes cover changes and requests to
 * open a book on to the state. The getters return cached values, which rebuild() fills at
 * construction and again whenever the follower calls it. Actions look the state up afresh through
 * VomaScope and do nothing without one. A cover change checks the right first, then handles the
 * picture file, then updates the catalog and commits.
 */
#include "features/shell/book_shelf.h"

#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "domain/vault/book_cover.h"
#include "domain/vault/book_store.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "state/catalog/book_opening.h"
#include "state/docs/doc_inbox.h"

namespace voma {
namespace {

// The documents waiting for this member in a book and its fresh to-do hints.
int inboxCountOf(const AppState& state, const std::string& bookId) { return state.docInbox().inboxCount(bookId); }

// Looks at the open book's documents alone, and asks isMe with the book's id because membership is
// judged per book.
bool hasOwnDocument(const AppState& state) {
  for (const BookDoc& doc : state.bookDocs())
    if (doc.bookId == state.currentBookId && state.members().isMe(doc.applicantId, doc.bookId)) return true;
  return false;
}

// A book without a cover gets an empty path rather than a missing key, so every row has the same
// keys.
QVariantMap rowOf(const AppState& state, const Book& book) {
  return {{QStringLiteral("id"), QString::fromStdString(book.id)},
          {QStringLiteral("name"), QString::fromStdString(book.name)},
          {QStringLiteral("baseCurrency"), QString::fromStdString(book.baseCurrency)},
          {QStringLiteral("coverPath"), QString::fromStdString(book.coverPath.value_or(std::string()))},
          {QStringLiteral("selected"), book.id == state.currentBookId},
          {QStringLiteral("modeKnown"), state.bookModeKnown(book.id)},
          {QStringLiteral("local"), book.mode == BookMode::local},
          {QStringLiteral("inboxCount"), inboxCountOf(state, book.id)}};
}

}  // namespace

bool mattersButtonShown(int count, bool canApplyDocs, bool ownDocument) {
  return count > 0 || canApplyDocs || ownDocument;
}

BookShelf::BookShelf(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // Fills the values at once, so the first read need not wait for the follower.
  rebuild();
}

BookShelf::~BookShelf() = default;

void BookShelf::requestBook(const QString& id) {
  if (AppState* state = VomaScope::state()) state->opening().requestBook(id.toStdString());
}

// A local book may be edited without managing it; any other needs the manager's right. Without a
// state, or for an unknown id, the answer is false.
bool BookShelf::mayEditCover(const QString& bookId) const {
  const AppState* state = VomaScope::state();
  const Book* book = state ? state->bookById(bookId.toStdString()) : nullptr;
  return book && (book->mode == BookMode::local || state->members().managesBook(book->id));
}

bool BookShelf::storeCover(const QString& bookId, const QString& croppedPath) {
  AppState* state = VomaScope::state();
  // QML calls this directly, so the right is checked here and not left to the caller.
  if (!state || !state->store() || !mayEditCover(bookId)) return false;
  const std::string id = bookId.toStdString();
  // The picture is saved before the catalog is touched, so a failed save returns with the book
  // still pointing at its old cover.
  const std::optional<std::string> stored = saveBookCover(state->store()->coversDir(), croppedPath.toStdString(), id);
  if (!stored) return false;
  state->catalog().updateBook(id, {.coverPath = *stored});
  state->catalog().commitBookCover(id);
  return true;
}

void BookShelf::recountInboxes() {
  if (AppState* state = VomaScope::state()) state->docInbox().startRecount();
}

void BookShelf::clearCover(const QString& bookId) {
  AppState* state = VomaScope::state();
  if (!state || !state->store() || !mayEditCover(bookId)) return;
  const std::string id = bookId.toStdString();
  // The file's path is read from the book, so this must come before the update that clears it. A
  // book without a path skips the deletion but is still updated and committed.
  if (const Book* book = state->bookById(id); book && book->coverPath)
    deleteBookCover(state->store()->coversDir(), *book->coverPath);
  state->catalog().updateBook(id, {.clearCover = true});
  state->catalog().commitBookCover(id);
}

void BookShelf::rebuild() {
  // Emptied before the state is looked up, so both stay empty without a state and a repeated
  // rebuild does not append the books a second time.
  books_.clear();
  current_.clear();
  const AppState* state = VomaScope::state();
  if (state) {
    for (const Book& book : state->books) books_.append(rowOf(*state, book));
    // The open book is asked for only when there is at least one book; otherwise the map stays
    // empty.
    if (!state->books.empty()) current_ = rowOf(*state, state->book());
    appLockOn_ = state->appLock().on;
    mattersCount_ = inboxCountOf(*state, state->currentBookId);
    mattersShown_ = mattersButtonShown(mattersCount_, state->setup().canApplyDocs(), hasOwnDocument(*state));
  }
  // One signal serves all the properties, so it is sent after the last of them is set, and also
  // when there is no state.
  emit changed();
}

}  // namespace voma
