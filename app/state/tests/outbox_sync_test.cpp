// The outbox kept until books sync: what is stored comes back after a restart,
// keys of deleted accounts can be dropped, and a damaged stored value costs only
// what cannot be read.
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "state/outbox_sync.h"

namespace voma {
namespace {

TEST(OutboxSync, WhatIsStoredComesBack) {
  QTemporaryDir dir;
  QSettings prefs(dir.filePath("p.ini"), QSettings::IniFormat);
  OutboxSync outbox;
  // The repeated tx:1 is queued once. Taking acl out below does not take out the catalog key that
  // came with it.
  outbox.enqueue("b1", {"tx:1", "acl", "tx:1"});
  outbox.enqueue("b10", {"tx:2"});
  outbox.dequeue("b1", {"acl"});
  // The same file listed twice for one account must end as a single upload.
  outbox.wantUpload("b1", "a-1", {TxFile{"f-1", "a", 1, "text/plain"}, TxFile{"f-1", "a", 1, "text/plain"}});
  outbox.queueFileDrop({"b1", "tx:1", "f-0", "a-0"});
  outbox.queueVoid({"b1", "tx-9", "a-1", std::nullopt, {"f-9"}, {}});
  // Voids are stored under a preference of their own, apart from keys, uploads and drops, so both
  // writes are needed for a full reload.
  outbox.writeOutbox(prefs);
  outbox.writeVoids(prefs);
  EXPECT_EQ(outbox.queueOf("b1"), (std::vector<std::string>{"tx:1", "catalog"})) << "acl brings the catalog";

  // A second outbox that starts empty plays the restart; it can know only what the settings hold.
  OutboxSync again;
  again.loadFromPreferences(prefs);
  EXPECT_EQ(again.queueOf("b1"), (std::vector<std::string>{"tx:1", "catalog"}));
  EXPECT_EQ(again.queueOf("b10"), std::vector<std::string>{"tx:2"}) << "a book id that extends another is its own";
  EXPECT_EQ(again.ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-1"}}));
  EXPECT_EQ(again.drops(), (std::vector<SyncFileDrop>{{"b1", "tx:1", "f-0", "a-0"}}));
  ASSERT_EQ(again.voids().size(), 1u);
  EXPECT_EQ(again.voids()[0].fileIds, std::vector<std::string>{"f-9"});
}

TEST(OutboxSync, GoneAccountsLoseTheirKeysInTheirBookOnly) {
  OutboxSync outbox;
  // Only account keys are compared with the accounts passed in: a1 and a10 are missing there and
  // go, a2 stays, and tx:1 keeps its place in the queue.
  outbox.enqueue("b1", {"account:a1", "tx:1", "account:a2", "account:a10"});
  outbox.enqueue("b2", {"account:a1"});
  Account kept;
  kept.id = "a2";
  kept.bookId = "b1";
  outbox.dropGoneAccountKeys("b1", {kept});
  EXPECT_EQ(outbox.queueOf("b1"), (std::vector<std::string>{"tx:1", "account:a2"}));
  EXPECT_EQ(outbox.queueOf("b2"), std::vector<std::string>{"account:a1"}) << "another book's keys stay";
}

TEST(OutboxSync, ADamagedValueLosesOnlyWhatCannotBeRead) {
  QTemporaryDir dir;
  QSettings prefs(dir.filePath("p.ini"), QSettings::IniFormat);
  // The first void has a number where the id must be text and is skipped; the second lacks the
  // optional fields and still loads.
  prefs.setValue("sync_voids", R"([{"id": 5}, {"bookId":"b1","id":"t-2","accountId":"a-1"}])");
  // In a raw string the \t stays as two characters, which the JSON parser turns into the tab
  // between book id and key.
  prefs.setValue("sync_outbox", R"({"queue":["b1\ttx:1"],"drops":[{"bookId":1},{"bookId":"b1","fileId":"f-2"}],)"
                                R"("ups":[{"bookId":"b1","fileId":"f-1","bucketId":"a-1"}]})");
  OutboxSync outbox;
  outbox.loadFromPreferences(prefs);
  ASSERT_EQ(outbox.voids().size(), 1u) << "one bad void does not cost the others";
  EXPECT_EQ(outbox.voids()[0].id, "t-2");
  EXPECT_EQ(outbox.queueOf("b1"), std::vector<std::string>{"tx:1"});
  // Text fields absent from a stored drop come back empty; only the drop whose book id is a number
  // is lost.
  EXPECT_EQ(outbox.drops(), (std::vector<SyncFileDrop>{{"b1", "", "f-2", ""}}));
  EXPECT_EQ(outbox.ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-1"}})) << "a bad drop does not cost the uploads";
}

TEST(OutboxSync, VoidsOfGoneAccountsLeaveWithTheirKeys) {
  OutboxSync outbox;
  outbox.queueVoid({"b1", "t-gone", "a-gone", std::nullopt, {}, {}});
  // This void names two accounts and one is still live, so both the void and its key stay, while
  // t-gone names only the gone account and loses both.
  outbox.queueVoid({"b1", "t-half", "a-gone", std::string("a-live"), {}, {}});
  outbox.queueVoid({"b2", "t-other", "a-gone", std::nullopt, {}, {}});
  outbox.enqueue("b1", {"void:t-gone", "void:t-half", "account:a-gone"});
  Account live;
  live.id = "a-live";
  outbox.dropGoneAccountKeys("b1", {live});
  EXPECT_EQ(outbox.queueOf("b1"), std::vector<std::string>{"void:t-half"});
  std::vector<std::string> left;
  // The ids are collected in stored order, so the comparison also checks that removal does not
  // reorder the rest.
  for (const SyncVoid& item : outbox.voids()) left.push_back(item.id);
  EXPECT_EQ(left, (std::vector<std::string>{"t-half", "t-other"})) << "another book's voids stay";
}

}  // namespace
}  // namespace voma
