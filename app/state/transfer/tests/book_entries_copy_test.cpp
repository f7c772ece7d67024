#include <gtest/gtest.h>

#include <QTimer>

#include "state/transfer/book_entries_copy.h"
#include "state/transfer/tests/transfer_fixture.h"

namespace voma {
namespace {

using tests::resultOf;

class BookEntriesCopyTest : public tests::TransferFixture {
 protected:
  // Enough entries that copying them leaves the event loop a turn or more.
  void growBook(const std::string& bookId, int entries) {
    Tx model = state->transactions.front();
    model.files.clear();
    model.note = "before";
    for (int i = 0; i < entries; ++i) {
      model.id = "grown-" + std::to_string(i);
      state->transactions.push_back(model);
    }
    other_ = model;
    other_.id = "elsewhere";
    other_.bookId = bookId + "-other";
    state->transactions.push_back(other_);
  }
  Tx other_;
  Lifetime life_;
};

TEST_F(BookEntriesCopyTest, TheCopyHoldsTheBooksEntriesOnly) {
  start();
  const std::string bookId = addBook(3);
  growBook(bookId, 10);
  const std::vector<Tx> copy = resultOf(copyBookEntries(state->core(), bookId, life_.watch()));
  ASSERT_EQ(copy.size(), 13u);
  for (const Tx& tx : copy) EXPECT_EQ(tx.bookId, bookId) << tx.id;
}

// A change landing between two slices is in the copy whole or not at all: a copy
// with the first entry as it was and the last as it became would put back a book
// that never existed.
TEST_F(BookEntriesCopyTest, AChangeWhileTheCopyIsSlicedIsInItWholeOrNotAtAll) {
  start();
  const std::string bookId = addBook(1);
  growBook(bookId, 60'000);
  QTimer::singleShot(0, [&] {
    state->transactions[1].note = "after";
    state->transactions[state->transactions.size() - 2].note = "after";
    state->notifyListeners();
  });
  const std::vector<Tx> copy = resultOf(copyBookEntries(state->core(), bookId, life_.watch()));
  ASSERT_EQ(copy.size(), 60'001u);
  EXPECT_EQ(copy[1].note, copy.back().note);
}

}  // namespace
}  // namespace voma
