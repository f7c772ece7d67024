/*
 * Keeps the list of document ids a review pager walks through, and its position in that list, in
 * step with the open book. start() fills the list, refresh() shrinks it after a state change, and
 * leaving a finished document takes two calls: complete() works out the next list and index
 * without touching the current ones, then installCompletion() puts them in place. Which documents
 * still count is asked of the state at each of these steps, not remembered.
 */
#include "features/docs/doc_review_pager.h"

#include <algorithm>

#include "features/docs/doc_review_list.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"

namespace voma {
namespace {

// Fetches the state inside the lambda, so each lookup sees the book open at that moment; without a
// state no document is found.
DocBookOf currentBookOf() {
  return [](const std::string& id) -> std::optional<std::string> {
    const AppState* state = VomaScope::state();
    const std::optional<BookDoc> doc = state ? state->docById(std::optional<std::string>(id)) : std::nullopt;
    if (!doc) return std::nullopt;
    return doc->bookId;
  };
}

}  // namespace

QStringList DocReviewPager::ids() const {
  QStringList list;
  for (const std::string& id : ids_) list.append(QString::fromStdString(id));
  return list;
}

void DocReviewPager::setIndex(int index) {
  if (index == index_) return;
  index_ = index;
  emit indexChanged();
}

void DocReviewPager::start(const QString& docId, const QStringList& ids) {
  std::vector<std::string> given;
  for (const QString& id : ids) given.push_back(id.toStdString());
  const DocBookOf bookOf = currentBookOf();
  const std::optional<std::vector<std::string>> list = reviewIds(docId.toStdString(), given, bookOf);
  single_ = !list;
  ids_ = list.value_or(std::vector<std::string>{docId.toStdString()});
  bookId_ = bookOf(docId.toStdString()).value_or("");
  const auto at = std::find(ids_.begin(), ids_.end(), docId.toStdString());
  // Relies on the list holding the first document: were it absent, find() would give the end and
  // the index would lie one past the last id.
  index_ = static_cast<int>(at - ids_.begin());
  emit idsChanged();
  emit indexChanged();
}

QString DocReviewPager::refresh() {
  if (single_ || ids_.empty()) return QStringLiteral("same");
  const std::vector<std::string> remaining = remainingReviewIds(ids_, bookId_, currentBookOf());
  // Filtering can drop ids but not add them, so an equal size means that nothing left.
  if (remaining.size() == ids_.size()) return QStringLiteral("same");
  if (remaining.empty()) return QStringLiteral("close");
  // The index must be worked out before ids_ is replaced, since it is looked up through the old
  // list.
  index_ = reviewIndexAfterRefresh(ids_, index_, remaining);
  ids_ = remaining;
  emit idsChanged();
  emit indexChanged();
  return QStringLiteral("moved");
}

QVariantMap DocReviewPager::complete(const QString& docId) {
  const std::string id = docId.toStdString();
  if (single_ || std::find(ids_.begin(), ids_.end(), id) == ids_.end()) {
    return {{"close", single_}, {"index", index_}, {"fromRight", true}, {"known", false}};
  }
  std::vector<std::string> remaining = remainingReviewIds(ids_, bookId_, currentBookOf());
  // The completed document may still be in the book, so it is taken out by hand.
  remaining.erase(std::remove(remaining.begin(), remaining.end(), id), remaining.end());
  const ReviewMove move = reviewMoveAfter(ids_, id, remaining);
  nextIds_ = remaining;
  nextIndex_ = move.index;
  return {{"close", move.close}, {"index", move.index}, {"fromRight", move.fromRight}, {"known", true}};
}

// Needs a preceding complete() that answered known = true, as that alone fills nextIds_ and
// nextIndex_.
void DocReviewPager::installCompletion() {
  ids_ = nextIds_;
  index_ = nextIndex_;
  emit idsChanged();
  emit indexChanged();
}

}  // namespace voma
