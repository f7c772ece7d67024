/*
 * Feeds the upload plan's functions with records built in memory, without a store or a server. The
 * helpers file, txWith and docWith fill in only what the plan looks at and put everything in book
 * b1, so a case naming b2 tests that books are kept apart.
 */
#include <gtest/gtest.h>

#include "domain/sync/upload_plan.h"

namespace voma {
namespace {

// The default size is above zero, so a file is sendable unless a test asks for size 0.
TxFile file(const std::string& id, std::int64_t size = 10) { return TxFile{id, id + ".png", size, "image/png"}; }

// A docId ties the transaction to a document, so that document's gaps hold the transaction's files
// too.
Tx txWith(const std::string& id, std::vector<TxFile> files, std::optional<std::string> docId = std::nullopt) {
  Tx tx;
  tx.id = id;
  tx.bookId = "b1";
  tx.accountId = "acc";
  tx.files = std::move(files);
  tx.docId = std::move(docId);
  return tx;
}

// Event files all go into a single event. Empty lists leave the document without any event or
// settlement.
BookDoc docWith(const std::string& id, BookDocStatus status, std::vector<TxFile> own, std::vector<TxFile> eventFiles = {},
                std::vector<TxFile> settlementFiles = {}) {
  BookDoc doc;
  doc.id = id;
  doc.bookId = "b1";
  doc.status = status;
  doc.files = std::move(own);
  if (!eventFiles.empty()) {
    BookDocEvent event;
    event.files = std::move(eventFiles);
    doc.events.push_back(event);
  }
  if (!settlementFiles.empty()) doc.settlement = txWith("settle", std::move(settlementFiles));
  return doc;
}

TEST(UploadPlan, FilesOfVoidedDocumentsAreKnownButNotReferencedAndGapsHoldTheirFiles) {
  const std::vector<Tx> txs{txWith("t1", {file("f1")}), txWith("t2", {file("f2")}, "d-gap")};
  const std::vector<BookDoc> docs{docWith("d1", BookDocStatus::voided, {file("f3")}),
                                  docWith("d-gap", BookDocStatus::pending, {file("f4")}, {file("f5")}, {file("f6")})};
  // f2 is held only through t2's docId, while f4, f5 and f6 are d-gap's own, event and settlement
  // files. f3 belongs to the voided d1 and so is known without being referenced. Being held does
  // not take a file out of referenced.
  const UploadSets sets = uploadSets(txs, docs, {"d-gap"});
  EXPECT_EQ(sets.referenced, (std::set<std::string>{"f1", "f2", "f4", "f5", "f6"}));
  EXPECT_EQ(sets.known, (std::set<std::string>{"f1", "f2", "f3", "f4", "f5", "f6"}));
  EXPECT_EQ(sets.held, (std::set<std::string>{"f2", "f4", "f5", "f6"}));
}

TEST(UploadPlan, AFileIsRetiringOnlyOnceTheEditOrVoidThatDropsItWasAccepted) {
  const std::vector<SyncFileDrop> drops{{"b1", "t1", "f1", "acc"}};
  SyncVoid gone;
  gone.bookId = "b1";
  gone.id = "t2";
  gone.fileIds = {"f2"};
  const std::vector<SyncVoid> voids{gone};
  struct Case {
    std::string book, file;
    std::vector<std::string> done;
    bool retiring;
  };
  // The prefix of the accepted key has to fit the kind of removal: tx:t2 does not retire f2,
  // because t2 was voided and only void:t2 counts. f3 is named by no removal, so no key retires
  // it.
  const std::vector<Case> cases{
      {"b1", "f1", {"tx:t1"}, true},   {"b1", "f1", {"tx:t9"}, false}, {"b2", "f1", {"tx:t1"}, false},
      {"b1", "f2", {"void:t2"}, true}, {"b1", "f2", {"tx:t2"}, false}, {"b1", "f3", {"tx:t1", "void:t2"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileRetiring(drops, voids, c.book, c.file, c.done), c.retiring) << c.book << " " << c.file;
  }
}

TEST(UploadPlan, ATransfersStoredTotalCountsWhatIsLeftAsNotDone) {
  struct Case {
    std::optional<std::int64_t> stored;
    std::size_t left;
    std::int64_t done, total;
  };
  // With 10 stored and 4 left, 6 of 10 are done. A stored 3 is below the 4 left, so the total
  // becomes 4 with none done, just as when no total was stored.
  const std::vector<Case> cases{{10, 4, 6, 10}, {4, 4, 0, 4}, {3, 4, 0, 4}, {std::nullopt, 4, 0, 4}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    const UploadCounts counts = uploadCounts(c.stored, c.left);
    EXPECT_EQ(counts.done, c.done) << c.stored.value_or(-1) << "/" << c.left;
    EXPECT_EQ(counts.total, c.total) << c.stored.value_or(-1) << "/" << c.left;
  }
}

TEST(UploadPlan, ADocumentWaitsForItsOwnAndItsEventsFilesButNotItsSettlements) {
  const BookDoc doc = docWith("d1", BookDocStatus::done, {file("own")}, {file("event")}, {file("settled")});
  struct Case {
    std::vector<SyncFileUp> ups;
    bool pending;
  };
  // The settled file is queued in the right book and still does not make the document wait. The
  // fourth case has a matching file id but another book.
  const std::vector<Case> cases{{{{"b1", "own", "d1"}}, true},
                                {{{"b1", "event", "d1"}}, true},
                                {{{"b1", "settled", "acc"}}, false},
                                {{{"b2", "own", "d1"}}, false},
                                {{}, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(docFilesPending(doc, cases[i].ups), cases[i].pending) << i;
}

TEST(UploadPlan, AFileWithoutIdOrBytesCanNeverBeSent) {
  EXPECT_TRUE(unsendableFile(file("f", 0)));
  EXPECT_TRUE(unsendableFile(TxFile{"", "a", 5, "image/png"}));
  EXPECT_FALSE(unsendableFile(file("f", 1)));
}

}  // namespace
}  // namespace voma
