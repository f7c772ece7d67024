#pragma once
// Which documents the review pager pages over, and where it goes when documents
// leave: a given list keeps only documents of the first document's book, each
// once, with the first document put in front when the list lacks it. After the
// current document was completed the pager shows the next one to the right, else
// the one before it, else closes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace voma {

// The book of a document id, none when the current book has no such document.
using DocBookOf = std::function<std::optional<std::string>(const std::string& docId)>;

// None when the first document is not found: the pager then shows it alone.
std::optional<std::vector<std::string>> reviewIds(const std::string& firstId, const std::vector<std::string>& given,
                                                  const DocBookOf& bookOf);

// The ids of the list that are still in the book.
std::vector<std::string> remainingReviewIds(const std::vector<std::string>& ids, const std::string& bookId,
                                            const DocBookOf& bookOf);

struct ReviewMove {
  bool close = false;
  int index = 0;          // into the remaining ids
  bool fromRight = true;  // the next page comes in from the right, else from the left
};

// After `completed` left: `remaining` are the list's remaining ids without it.
ReviewMove reviewMoveAfter(const std::vector<std::string>& ids, const std::string& completed,
                           const std::vector<std::string>& remaining);

// Where the pager stands after documents left under it: the current id's new
// place, else the old index kept within the shorter list.
int reviewIndexAfterRefresh(const std::vector<std::string>& ids, int index, const std::vector<std::string>& remaining);

}  // namespace voma
