// A closed document declares its files ready only from the device that closed it,
// once its files are stored and its current revision is on the server.
#include <gtest/gtest.h>

#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "state/sync/files/cloud_files.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

using tests::resultOf;

class DocFilesReadyTest : public tests::TransferFixture {};

// The first two rows meet the conditions, and each later row fails just one of them. The book is
// never published, as acknowledgeDocFiles works from the noted digests and local rows alone.
TEST_F(DocFilesReadyTest, OnlyClosedDocumentsThisDeviceClosedWhoseRevisionIsPushedAreMarked) {
  start();
  const std::string bookId = addBook(1, {}, false);
  const std::string me = state->members().meOf(bookId).id;
  const auto docOf = [&](const std::string& id, BookDocStatus status, BookDocEvent last) {
    BookDoc doc;
    doc.id = id;
    doc.bookId = bookId;
    doc.status = status;
    doc.filesReady = false;
    doc.events = {last};
    return doc;
  };
  BookDocEvent mine;
  // No device id is set, so the event is judged by its actor.
  mine.actorId = me;
  mine.action = "approve";
  BookDocEvent otherDevice = mine;
  // The actor still matches, but a device id, once present, decides alone.
  otherDevice.deviceId = "d0123456789abcdef";
  BookDocEvent otherMember;
  otherMember.actorId = "someone-else";

  struct Case {
    BookDoc doc;
    bool pushed;  // the revision as it stands was the one pushed
    bool marked;
  };
  const std::vector<Case> cases{
      {docOf("doc-done", BookDocStatus::done, mine), true, true},
      {docOf("doc-voided", BookDocStatus::voided, mine), true, true},
      {docOf("doc-pending", BookDocStatus::pending, mine), true, false},
      {docOf("doc-returned", BookDocStatus::returned, mine), true, false},
      {docOf("doc-other-device", BookDocStatus::done, otherDevice), true, false},
      {docOf("doc-other-member", BookDocStatus::done, otherMember), true, false},
      {docOf("doc-not-pushed", BookDocStatus::rejected, mine), false, false},
  };
  std::map<std::string, std::string> digests;
  for (const Case& c : cases) {
    access().docs().push_back(c.doc);
    const std::string digest = syncPlainDigest(syncPlainJson(docSyncPlain(c.doc)));
    // A digest that differs from the current revision stands for a document changed since its last
    // push.
    digests["doc:" + c.doc.id] = c.pushed ? digest : "an older revision";
  }
  state->members().noteSyncedDocs(bookId, digests);

  EXPECT_TRUE(resultOf(state->cloudFiles().acknowledgeDocFiles(bookId)));
  for (const Case& c : cases) {
    const std::optional<BookDoc> now = state->docById(c.doc.id);
    ASSERT_TRUE(now) << c.doc.id;
    EXPECT_EQ(now->filesReady, c.marked) << c.doc.id;
    // Marking is a new revision, so the version rises by one for marked documents and stays as it
    // was for the rest.
    EXPECT_EQ(now->version, c.doc.version + (c.marked ? 1 : 0)) << c.doc.id;
  }
  // The marked documents are skipped as already ready, and the others still fail the same
  // conditions.
  EXPECT_FALSE(resultOf(state->cloudFiles().acknowledgeDocFiles(bookId))) << "nothing is left to declare";
}

}  // namespace
}  // namespace voma
