// Pulled approval documents: taken or ignored by the document rules, and a
// settled one bringing its settlement, which replaces a different local one
// only when the device that wrote it may post it.
#include <gtest/gtest.h>

#include "domain/docs/doc_settlement.h"
#include "state/sync/pulled/tests/pulled_rig.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Pulls approval documents into a cloud book, in places together with the matching transaction,
// and checks documents, transactions, vault rows and the outbox. settled() derives the
// settlement's id from the document's id, so two copies of one document agree on which transaction
// settles it. bookWithPeer() makes the peer a second owner, which lets its settlements count,
// while kStranger is never made a member here and so stands for a writer without that right.
const std::string kStranger = "d00000000000000bad";

// The document and its settlement carry the same amount, so the amount found after a pull tells
// which copy won. The settlement's stamp is fixed at 5, the number other copies are measured
// against.
BookDoc settled(const std::string& id, std::int64_t version, std::int64_t amount) {
  BookDoc doc;
  doc.id = id;
  doc.bookId = "b1";
  doc.kind = BookDocKind::expense;
  doc.status = BookDocStatus::done;
  doc.version = version;
  doc.amountCents = amount;
  doc.applicantId = kPeer;
  doc.fromAccountId = "a-cny";
  Tx settlement;
  settlement.id = settlementTxId(id);
  settlement.bookId = "b1";
  settlement.accountId = "a-cny";
  settlement.amountCents = amount;
  settlement.docId = id;
  settlement.at = 5;
  doc.settlement = settlement;
  doc.txId = settlement.id;
  return doc;
}

class PulledDocsTest : public PulledFixture {
 protected:
  // The peer is a member who may post the book's settlements.
  AppState& bookWithPeer() {
    AppState& s = cloudBook();
    Person peer;
    peer.id = kPeer;
    peer.role = MemberRole::owner;
    access().members()["b1"].push_back(peer);
    return s;
  }

  std::optional<BookDoc> doc(const std::string& id) const { return state->docById(id); }
  // An upload counts as pending for as long as the outbox still names a bucket for the file.
  bool uploading(const std::string& fileId) const { return outbox->pendingUploadBucket("b1", fileId).has_value(); }
};

TEST_F(PulledDocsTest, ASettlementFromElsewhereReplacesTheUnpushedOneMadeHere) {
  AppState& s = bookWithPeer();
  BookDoc mine = settled("doc-1", 3, 500);
  Tx local = *mine.settlement;
  // With an id of its own the local settlement cannot simply be overwritten by the pulled one, so
  // the pull has to remove it and everything queued for it.
  local.id = "tx-local";
  local.files = {TxFile{"f-receipt", "receipt.jpg", 10, "image/jpeg"}};
  mine.settlement = local;
  mine.txId = local.id;
  // f-doc exists only in the local document and f-both in both copies, which separates uploads to
  // cancel from uploads to keep.
  mine.files = {TxFile{"f-doc", "doc.pdf", 10, "application/pdf"}, TxFile{"f-both", "both.pdf", 10, "application/pdf"}};
  access().docs().push_back(mine);
  // The settlement is placed in the document and among the transactions, as two separate copies,
  // and the pull has to deal with both.
  s.transactions.push_back(local);
  outbox->enqueue("b1", {"doc:doc-1", "tx:tx-local", "tx:t-other"});
  // The receipt waits in the account's bucket and the document's files in the document's own, so
  // cancelling has to reach both.
  outbox->wantUpload("b1", "a-cny", local.files);
  outbox->wantUpload("b1", "doc-1", mine.files);

  BookDoc theirs = settled("doc-1", 3, 700);
  theirs.files = {TxFile{"f-both", "both.pdf", 10, "application/pdf"}};
  pull({{docSyncPlain(theirs)}});

  EXPECT_FALSE(held("tx-local")) << "the local settlement goes";
  EXPECT_FALSE(queued("tx:tx-local"));
  EXPECT_FALSE(uploading("f-receipt"));
  EXPECT_FALSE(uploading("f-doc")) << "a file the pulled document no longer has is not sent";
  EXPECT_TRUE(uploading("f-both"));
  EXPECT_TRUE(queued("tx:t-other")) << "other keys stay";
  ASSERT_TRUE(held(*theirs.txId)) << "the pulled settlement is merged";
  EXPECT_EQ(held(*theirs.txId)->amountCents, 700);
  EXPECT_TRUE(row(*theirs.txId));
  ASSERT_TRUE(doc("doc-1"));
  EXPECT_EQ(doc("doc-1")->amountCents, 700);
  EXPECT_FALSE(queued("doc:doc-1")) << "the pulled document answers the local change";
  EXPECT_TRUE(queued("acl")) << "the owner's device sends the access lists again";
}

TEST_F(PulledDocsTest, ASettlementItsWriterMayNotPostIsNotMergedFromTheDocument) {
  bookWithPeer();
  const BookDoc theirs = settled("doc-2", 2, 700);
  // The document is written by the stranger. Taking a document and merging its settlement are
  // decided separately, so one succeeds without the other.
  pull({{docSyncPlain(theirs)}}, kStranger);
  ASSERT_TRUE(doc("doc-2")) << "the document itself is taken";
  EXPECT_FALSE(held(*theirs.txId));

  // Same transaction id with another amount: finding 900 afterwards proves that the copy came from
  // the account and not from the refused settlement's 700.
  Tx fromAccount = *theirs.settlement;
  fromAccount.amountCents = 900;
  pull({{txSyncPlain(fromAccount)}});
  ASSERT_TRUE(held(*theirs.txId)) << "the account's copy goes through the ordinary stamp rule";
  EXPECT_EQ(held(*theirs.txId)->amountCents, 900);
}

TEST_F(PulledDocsTest, TheDocumentsCopyWinsOverALaterCopyFromTheAccount) {
  bookWithPeer();
  const BookDoc theirs = settled("doc-3", 2, 700);
  Tx tampered = *theirs.settlement;
  tampered.amountCents = 1;
  // Stamp 99 would beat the settlement's 5 under the ordinary rule, so keeping 700 shows that the
  // document's copy takes precedence over stamps.
  tampered.at = 99;
  // A waiting void makes an ordinary pulled transaction be ignored, yet the settlement brought by
  // the document is merged regardless.
  outbox->enqueue("b1", {"void:" + tampered.id});
  pull({{docSyncPlain(theirs)}, {txSyncPlain(tampered)}});
  ASSERT_TRUE(held(*theirs.txId));
  EXPECT_EQ(held(*theirs.txId)->amountCents, 700);
}

TEST_F(PulledDocsTest, AnOlderVersionIsIgnoredAndTheLocalOneStaysQueued) {
  AppState& s = bookWithPeer();
  // Closed here, so its key is this device's to push.
  BookDoc local = settled("doc-4", 5, 500);
  local.events.push_back(BookDocEvent{.actorId = s.members().meOf("b1").id, .action = "cashier"});
  access().docs().push_back(local);
  outbox->enqueue("b1", {"doc:doc-4"});
  pull({{docSyncPlain(settled("doc-4", 4, 700))}});
  ASSERT_TRUE(doc("doc-4"));
  EXPECT_EQ(doc("doc-4")->version, 5);
  EXPECT_TRUE(queued("doc:doc-4"));
  // The local document was added without putting its settlement among the transactions, so one
  // found under this id could only have come from the pull.
  EXPECT_FALSE(held(settlementTxId("doc-4"))) << "nothing of the ignored settlement is merged";
}

}  // namespace
}  // namespace voma::tests
