// Which documents the review pager pages over and where it goes after one was
// completed or left the book.
#include <gtest/gtest.h>

#include <map>

#include "features/docs/doc_review_list.h"

namespace voma::tests {
namespace {

using Ids = std::vector<std::string>;

// d1…d4 are in book b1, x1 in b2; anything else is not found.
std::optional<std::string> bookOfSample(const std::string& id) {
  static const std::map<std::string, std::string> books{
      {"d1", "b1"}, {"d2", "b1"}, {"d3", "b1"}, {"d4", "b1"}, {"x1", "b2"}};
  const auto found = books.find(id);
  // An unknown id yields no book at all, so it cannot be taken for a document of some other book.
  if (found == books.end()) return std::nullopt;
  return found->second;
}

TEST(DocReviewListTest, TheGivenListIsNormalised) {
  struct Case {
    const char* name;
    std::string first;
    Ids given;
    std::optional<Ids> expected;
  };
  // The first document decides the book: with "d2" in b1, the list x1, d1, gone, d2 shrinks to d1,
  // d2. The given order is kept, and the document goes to the front only if the list lacks it.
  // When the document itself is not found the result is nullopt, not an empty list.
  const std::vector<Case> cases{
      {"no list pages over the document alone", "d2", {}, Ids{"d2"}},
      {"repeats are dropped, the first kept", "d1", {"d1", "d2", "d1", "d3", "d2"}, Ids{"d1", "d2", "d3"}},
      {"another book's and unknown ids are dropped", "d2", {"x1", "d1", "gone", "d2"}, Ids{"d1", "d2"}},
      {"a list without the document gets it in front", "d3", {"d1", "d2"}, Ids{"d3", "d1", "d2"}},
      {"a document not in the book has no list", "gone", {"d1", "d2"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reviewIds(c.first, c.given, bookOfSample), c.expected) << c.name;
  }
}

TEST(DocReviewListTest, CompletingADocumentMovesToTheNextFromTheRightElseThePreviousFromTheLeft) {
  struct Case {
    const char* name;
    Ids ids;
    std::string completed;
    Ids remaining;
    ReviewMove expected;
  };
  // The expected index counts in the remaining list, not the old one. After d2 of d1 to d4 is
  // completed while d3 has also gone, the search goes on to d4, which is at index 1 of {d1, d4}.
  // Only when nothing later remains does it turn back and come from the left.
  const std::vector<Case> cases{
      {"the middle of three: the third from the right", {"d1", "d2", "d3"}, "d2", {"d1", "d3"}, {false, 1, true}},
      {"the last of three: the second from the left", {"d1", "d2", "d3"}, "d3", {"d1", "d2"}, {false, 1, false}},
      {"the first of three: the second from the right", {"d1", "d2", "d3"}, "d1", {"d2", "d3"}, {false, 0, true}},
      {"the only one: the pager closes", {"d1"}, "d1", {}, {true, 0, true}},
      {"the next one left meanwhile: the one after it", {"d1", "d2", "d3", "d4"}, "d2", {"d1", "d4"}, {false, 1, true}},
      {"everything after and before left but one", {"d1", "d2", "d3"}, "d3", {"d1"}, {false, 0, false}},
  };
  for (const Case& c : cases) {
    const ReviewMove move = reviewMoveAfter(c.ids, c.completed, c.remaining);
    EXPECT_EQ(move.close, c.expected.close) << c.name;
    // With nothing left to show, index and direction carry no meaning, so the values in that case
    // are mere fillers.
    if (move.close) continue;
    EXPECT_EQ(move.index, c.expected.index) << c.name;
    EXPECT_EQ(move.fromRight, c.expected.fromRight) << c.name;
  }
}

TEST(DocReviewListTest, DocumentsLeavingTheBookKeepThePagerOnItsDocument) {
  const Ids ids{"d1", "d2", "d3"};
  EXPECT_EQ(remainingReviewIds(ids, "b1", bookOfSample), ids);
  // x1 exists but belongs to b2, so it is dropped just like the id that is not found.
  EXPECT_EQ(remainingReviewIds({"d1", "gone", "x1"}, "b1", bookOfSample), Ids{"d1"});
  EXPECT_EQ(reviewIndexAfterRefresh(ids, 2, {"d2", "d3"}), 1) << "the current document's new place";
  EXPECT_EQ(reviewIndexAfterRefresh(ids, 2, {"d1", "d2"}), 1) << "the current one left: the old index, clamped";
  // d2 left from index 1, which is still in range, so the pager keeps the index and lands on d3.
  EXPECT_EQ(reviewIndexAfterRefresh(ids, 1, {"d1", "d3"}), 1);
}

}  // namespace
}  // namespace voma::tests
