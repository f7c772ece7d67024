// Pulled transactions and voids applied to a real state through a pull: what
// stays in memory, what is written, what is queued back, and what the keys
// waiting for push keep out.
#include <gtest/gtest.h>

#include "state/sync/pulled/tests/pulled_rig.h"

namespace voma::tests {
namespace {

// Runs whole pulls of tx_put and tx_void records against an AppState and looks at three places
// afterwards: the transactions in memory (held), the rows in the vault (row) and the outbox
// (queued). Most tests place local copies in memory, queue keys for those with unpushed changes,
// pull a page and then compare. Others follow attachments, change history, the trimming to a
// member's rights that ends a pull, and records that cannot be read.
OpRecord change(const std::string& id) {
  OpRecord record;
  record.id = id;
  record.actorId = kPeer;
  record.scope = "tx";
  record.action = "delete";
  return record;
}

bool inHistory(AppStateTestAccess access, const std::string& id) {
  const auto& history = access.records()["b1"];
  return std::any_of(history.begin(), history.end(), [&](const OpRecord& each) { return each.id == id; });
}

using PulledEntriesTest = PulledFixture;

TEST_F(PulledEntriesTest, APulledTransactionMeetsTheLocalCopyByItsStamp) {
  // The two amounts differ wherever the contents do, so heldAmount tells which copy won. Local
  // copies are put in memory only, so a vault row afterwards was written by the pull.
  struct Case {
    const char* name;
    std::optional<Tx> local;
    Tx pulled;
    std::vector<std::string> queuedBefore;
    std::int64_t heldAmount;
    bool written;
    bool queuedAfter;
  };
  // The numbers after the id are amount and stamp. For t-newer the local stamp 8 beats 3, so
  // amount 5 stays and the key is queued to send it back. Equal stamps keep the local copy at 4
  // and 4 but not at 0 and 0, where the pulled one is taken unless a local edit waits.
  const Case cases[] = {
      {"same content: kept whatever the stamps", entry("t-same", 5, 1), entry("t-same", 5, 9), {}, 5, false, false},
      {"newer here: kept and pushed back", entry("t-newer", 5, 8), entry("t-newer", 6, 3), {}, 5, false, true},
      {"equal stamps: kept, nothing queued", entry("t-equal", 5, 4), entry("t-equal", 6, 4), {}, 5, false, false},
      {"both unstamped: taken", entry("t-zero", 5, 0), entry("t-zero", 6, 0), {}, 6, true, false},
      {"both unstamped, a local edit waits: kept", entry("t-wait", 5, 0), entry("t-wait", 6, 0), {"tx:t-wait"}, 5,
       false, true},
      {"newer there: taken and the local edit dropped", entry("t-older", 5, 1), entry("t-older", 6, 2),
       {"tx:t-older"}, 6, true, false},
      {"new here: taken", std::nullopt, entry("t-new", 7, 2), {}, 7, true, false},
      {"a local void waits: ignored", entry("t-voided", 5, 1), entry("t-voided", 6, 2), {"void:t-voided"}, 5,
       false, false},
  };
  AppState& s = cloudBook();
  // All cases travel in one page and are checked after the pull, so each needs an id of its own.
  std::vector<Json> page;
  for (const Case& c : cases) {
    if (c.local) s.transactions.push_back(*c.local);
    if (!c.queuedBefore.empty()) outbox->enqueue("b1", c.queuedBefore);
    page.push_back(txSyncPlain(c.pulled));
  }
  pull({page});
  for (const Case& c : cases) {
    const std::string& id = c.pulled.id;
    ASSERT_TRUE(held(id)) << c.name;
    EXPECT_EQ(held(id)->amountCents, c.heldAmount) << c.name;
    EXPECT_EQ(row(id).has_value(), c.written) << c.name;
    EXPECT_EQ(queued("tx:" + id), c.queuedAfter) << c.name;
  }
  // Counts the copies, because a lookup by id alone would not reveal that the new transaction had
  // been added twice.
  EXPECT_EQ(std::count_if(s.transactions.begin(), s.transactions.end(),
                          [](const Tx& t) { return t.id == "t-new"; }),
            1);
}

TEST_F(PulledEntriesTest, AnAttachmentThePulledCopyDropsIsMarkedDeleted) {
  AppState& s = cloudBook();
  s.transactions.push_back(entry("t1", 5, 1, {"f-gone", "f-kept"}));
  storeFile("f-gone");
  storeFile("f-kept");
  // Stamp 2 beats the local 1, so the pulled copy and its shorter file list replace the local one.
  // Only the file missing from that list loses its stored copy.
  pull({{txSyncPlain(entry("t1", 5, 2, {"f-kept"}))}});
  ASSERT_TRUE(held("t1"));
  ASSERT_EQ(held("t1")->files.size(), 1u);
  EXPECT_FALSE(fileKept("f-gone"));
  EXPECT_TRUE(fileKept("f-kept"));
}

TEST_F(PulledEntriesTest, AVoidRemovesTheLocalCopyAndKeepsItsHistory) {
  AppState& s = cloudBook();
  // Stamp 99 is far above the others here, to show that a high stamp does not protect a
  // transaction from a void.
  s.transactions.push_back(entry("t-gone", 5, 99, {"f1"}));
  s.transactions.push_back(entry("t-edited", 5, 1));
  storeFile("f1");
  outbox->enqueue("b1", {"tx:t-edited"});
  // Read before the pull, since the check at the end relies on this revision having grown.
  const std::int64_t configBefore = access().revConfig()["b1"];
  // Three voids in one page: for a transaction held here, for one with an unpushed edit, and for
  // one this device never had.
  pull({{txVoidSyncPlain("t-gone", {change("r-gone")}), txVoidSyncPlain("t-edited", {change("r-edited")}),
         txVoidSyncPlain("t-never", {change("r-never")})}});

  EXPECT_FALSE(held("t-gone")) << "a void carries no stamp: it wins over a newer local copy";
  EXPECT_FALSE(fileKept("f1"));
  EXPECT_TRUE(held("t-edited")) << "a local edit waiting for push keeps the transaction";
  EXPECT_FALSE(inHistory(access(), "r-edited")) << "not even the history of a void kept out";
  EXPECT_TRUE(inHistory(access(), "r-never")) << "the history of a transaction never here is kept";
  EXPECT_GT(access().revConfig()["b1"], configBefore) << "the book holding the history is written";
}

TEST_F(PulledEntriesTest, APutAndAVoidInOnePageLeaveOnlyATombstone) {
  AppState& s = cloudBook();
  s.transactions.push_back(entry("t-old", 5, 1));
  // The row is written to the vault first. Otherwise its absence at the end would prove nothing
  // about the deletion.
  runToEnd(s.persistTx(entry("t-old", 5, 1)));
  // The put has stamp 2 against the local 1 and would be taken by itself. The void after it in the
  // same page has to undo the put as well as the older row.
  pull({{txSyncPlain(entry("t-old", 6, 2)), txVoidSyncPlain("t-old", {})}});
  EXPECT_FALSE(held("t-old"));
  EXPECT_FALSE(row("t-old")) << "the deletion is written";
}

TEST_F(PulledEntriesTest, AfterACompletePullAMemberKeepsOnlyWhatItMaySee) {
  AppState& s = cloudBook();
  Tx mine = entry("t-mine", 1, 1);
  mine.memberId = s.device.deviceId;
  Tx theirs = entry("t-theirs", 2, 1);
  theirs.memberId = kPeer;
  s.transactions = {mine, theirs};
  runToEnd(s.persistTx(mine));
  runToEnd(s.persistTx(theirs));
  // No record is pulled, so whatever disappears is removed by the completion of the pull itself.
  pull({});
  EXPECT_TRUE(held("t-theirs")) << "the owner's device keeps everything";

  PermissionGroupChanges rights;
  // Every account is open to the member, so the peer's transaction can only go because of the
  // own-transactions scope set below.
  rights.allAccounts = true;
  rights.viewTxs = TxScope::own;
  asMember(rights);
  pull({});
  EXPECT_TRUE(held("t-mine"));
  EXPECT_TRUE(row("t-mine"));
  EXPECT_FALSE(held("t-theirs"));
  EXPECT_FALSE(row("t-theirs")) << "gone from the vault too";
}

// Records a peer writes that this version cannot read pass without stopping
// the pull: the records after them are still taken.
TEST_F(PulledEntriesTest, UnreadableAndUnknownRecordsPassWithoutStoppingThePull) {
  cloudBook();
  // Each damaged copy starts from a well-formed record and has a single field spoiled, so that
  // field alone explains the outcome.
  Json badAmount = txSyncPlain(entry("t-bad", 1, 1));
  badAmount["tx"]["amountCents"] = "lots";
  Json otherBook = txSyncPlain(entry("t-other", 1, 1));
  otherBook["tx"]["bookId"] = "b2";
  Json noBook = txSyncPlain(entry("t-nobook", 4, 1));
  noBook["tx"].erase("bookId");
  // The one good record is placed last on purpose: its arrival shows that the pull got past
  // everything before it.
  const std::vector<Json> page{Json{{"kind", 7}},
                               Json{{"kind", "ledger_put_v9"}},
                               Json{{"kind", "tx_put"}, {"tx", "t-1"}},
                               Json{{"kind", "tx_void"}, {"txId", 5}},
                               badAmount,
                               otherBook,
                               Json{{"kind", "doc_put"}, {"doc", {{"id", 3}}}},
                               noBook};
  pull({page});
  EXPECT_FALSE(held("t-bad"));
  EXPECT_FALSE(held("t-other"));
  ASSERT_TRUE(held("t-nobook")) << "a transaction without a book is this book's";
  EXPECT_EQ(held("t-nobook")->bookId, "b1");
}

}  // namespace
}  // namespace voma::tests
