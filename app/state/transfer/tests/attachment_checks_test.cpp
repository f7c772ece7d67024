/*
 * Checks how damaged or absent attachment files are found and reported. The first test calls
 * damagedFile directly; the others build a book through the fixture, take away bytes or the book
 * key, and read the resulting BookAttachmentGaps. Gaps are reported per file and also by the
 * entries and documents that link to it.
 */
#include <gtest/gtest.h>

#include <QEvent>

#include "state/transfer/attachment_checks.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

TEST(AttachmentChecks, OnlyARecordedSizeAboveZeroThatDiffersIsDamage) {
  struct Case {
    std::int64_t recorded;
    std::size_t bytes;
    bool damaged;
  };
  // A recorded size of 0 is never damage, whatever the byte count, while an empty file against a
  // recorded 1 is.
  const std::vector<Case> cases{{0, 0, false}, {0, 9, false}, {9, 9, false}, {9, 8, true}, {1, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(damagedFile(TxFile{"f", "n", c.recorded, "image/png"}, c.bytes), c.damaged) << c.recorded << "/" << c.bytes;
  }
}

class AttachmentChecksTest : public tests::TransferFixture {
 protected:
  // The state goes before the posted events are sent: objects it hands to deleteLater on its way
  // out are then deleted here, as no event loop runs afterwards to do it.
  void TearDown() override {
    TransferFixture::TearDown();
    state.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  BookAttachmentGaps missing(const std::string& bookId) {
    return resultOf(state->attachmentChecks().missing(bookId));
  }
};

TEST_F(AttachmentChecksTest, AMissingOrResizedFileNamesItsEntriesAndDocumentsAndCountsOnce) {
  start();
  const std::string bookId = addBook(3);
  // A copy, so its id and files remain at hand for comparison after the state has changed. It
  // relies on addBook giving at least one entry a file.
  const Tx withFile = *std::find_if(state->transactions.begin(), state->transactions.end(),
                                    [](const Tx& tx) { return !tx.files.empty(); });
  const TxFile file = withFile.files.front();
  BookDoc doc;
  doc.id = "doc-1";
  doc.bookId = bookId;
  // One file is shared with the entry, the other has no stored bytes. That makes three links but
  // two files, and only the second is missing at first.
  doc.files = {file, TxFile{"f-doc-only", "d.png", 3, "image/png"}};
  access().docs().push_back(doc);

  const std::vector<std::pair<std::string, TxFile>> map = state->attachmentChecks().fileMap(bookId);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, file.id) << "a file of an entry and a document counts once, at the entry's place";

  BookAttachmentGaps gaps = missing(bookId);
  EXPECT_TRUE(gaps.checked);
  EXPECT_EQ(gaps.ids(), std::vector<std::string>{"f-doc-only"});
  EXPECT_TRUE(gaps.transactions.empty());
  ASSERT_EQ(gaps.documents.size(), 1u);
  EXPECT_FALSE(state->transferProgress().bookWorkStage()) << "the check's stage ends with it";
  EXPECT_EQ(state->transferProgress().bookWorkProgress(), std::nullopt);

  // Takes the bytes away while the entry keeps its link, so the shared file now counts as missing
  // and its entry is named.
  runToEnd(state->ledger().dropTxFiles(bookId, {file}));
  gaps = missing(bookId);
  EXPECT_EQ(gaps.ids(), (std::vector<std::string>{file.id, "f-doc-only"}));
  ASSERT_EQ(gaps.transactions.size(), 1u);
  EXPECT_EQ(gaps.transactions.front().id, withFile.id);
  EXPECT_EQ(resultOf(state->attachmentChecks().cacheAll(bookId)), "attachment_missing");
}

TEST_F(AttachmentChecksTest, WithoutTheBookKeyOnlyABookWithoutFilesIsChecked) {
  start();
  const std::string withFiles = addBook(2);
  // Without the key the files cannot be checked, and checked = false keeps that apart from a check
  // that found no gaps.
  access().bmkCache().erase(withFiles);
  EXPECT_FALSE(missing(withFiles).checked);

  NewBookOptions plain;
  plain.name = "Plain";
  // The last argument leaves the files out, so there is nothing that would need the key.
  const std::string without = addBook(2, plain, false);
  access().bmkCache().erase(without);
  const BookAttachmentGaps gaps = missing(without);
  EXPECT_TRUE(gaps.checked);
  EXPECT_TRUE(gaps.missing.empty());
}

}  // namespace
}  // namespace voma
