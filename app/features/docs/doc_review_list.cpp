/*
 * Decides which documents a review runs through and which one to show once some have dropped out.
 * The id list is built once from the first document's book, then filtered against the current
 * state. The index functions compare the old list with the filtered one, and the index they return
 * belongs to the filtered one.
 */
#include "features/docs/doc_review_list.h"

#include <algorithm>

namespace voma {
namespace {

int positionOf(const std::vector<std::string>& ids, const std::string& id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

}  // namespace

std::optional<std::vector<std::string>> reviewIds(const std::string& firstId, const std::vector<std::string>& given,
                                                  const DocBookOf& bookOf) {
  const std::optional<std::string> book = bookOf(firstId);
  if (!book) return std::nullopt;
  std::vector<std::string> ids;
  for (const std::string& id : given.empty() ? std::vector<std::string>{firstId} : given) {
    // Drops repeats, ids of another book and ids for which no book is found.
    if (positionOf(ids, id) >= 0 || bookOf(id) != book) continue;
    ids.push_back(id);
  }
  // The first document must be in the list: first "a" with given "b", "c" becomes a, b, c.
  if (positionOf(ids, firstId) < 0) ids.insert(ids.begin(), firstId);
  return ids;
}

std::vector<std::string> remainingReviewIds(const std::vector<std::string>& ids, const std::string& bookId,
                                            const DocBookOf& bookOf) {
  std::vector<std::string> remaining;
  for (const std::string& id : ids) {
    if (bookOf(id) == bookId) remaining.push_back(id);
  }
  return remaining;
}

// Looks forward from the completed document, then backward. With ids a, b, c, d, "b" completed and
// a, d remaining, it skips c and returns index 1, d's place in the remaining list. A completed id
// that isn't in the list gives -1, so the search starts at the front.
ReviewMove reviewMoveAfter(const std::vector<std::string>& ids, const std::string& completed,
                           const std::vector<std::string>& remaining) {
  if (remaining.empty()) return {true, 0, true};
  const int at = positionOf(ids, completed);
  for (int i = at + 1; i < static_cast<int>(ids.size()); ++i) {
    const int next = positionOf(remaining, ids[static_cast<std::size_t>(i)]);
    if (next >= 0) return {false, next, true};
  }
  for (int i = at - 1; i >= 0; --i) {
    const int previous = positionOf(remaining, ids[static_cast<std::size_t>(i)]);
    if (previous >= 0) return {false, previous, false};
  }
  return {false, 0, false};
}

int reviewIndexAfterRefresh(const std::vector<std::string>& ids, int index, const std::vector<std::string>& remaining) {
  if (remaining.empty()) return 0;
  if (index >= 0 && index < static_cast<int>(ids.size())) {
    const int kept = positionOf(remaining, ids[static_cast<std::size_t>(index)]);
    if (kept >= 0) return kept;
  }
  // The shown document is gone, so its old position is kept as far as the shorter list allows. The
  // early return for an empty list matters here: std::clamp needs an upper bound not below 0.
  return std::clamp(index, 0, static_cast<int>(remaining.size()) - 1);
}

}  // namespace voma
