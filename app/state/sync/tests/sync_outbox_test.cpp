// What the outbox queues for a book, what an enqueue asks of the caller, and what
// survives a restart, damaged stored values included.
#include <gtest/gtest.h>

#include <functional>

#include "domain/common/json.h"
#include "state/sync/sync_outbox.h"

namespace voma::tests {
namespace {

// Fixed answers keyed by id, so a test picks a rule by the name it uses: books "local" and
// "unknown" are not in the cloud, account "unkeyed" has no key, and "doc:closed" is a foreign
// closed document. The manager flag applies to every book and is captured by value, because the
// rules outlive this call.
OutboxRules rulesFor(bool manager) {
  OutboxRules rules;
  rules.isCloudBook = [](const std::string& id) { return id != "local" && id != "unknown"; };
  rules.pushesCatalog = [manager](const std::string&) { return manager; };
  rules.keysAccount = [](const std::string&, const std::string& accountId) { return accountId != "unkeyed"; };
  rules.foreignClosedDoc = [](const std::string&, const std::string& key) { return key == "doc:closed"; };
  return rules;
}

TEST(SyncOutbox, EnqueueRules) {
  struct Case {
    const char* name;
    bool manager;
    std::vector<std::string> keys;
    bool remote;
    bool seeded;
    std::vector<std::string> queued;
    bool catalogEdit;
    bool write;
  };
  // The values after the manager flag are the keys, remote, seeded, the resulting queue,
  // catalogEdit and write. For a member queuing "header" and "tx:1", the header is dropped and
  // "tx:1" stays, yet catalogEdit is true because the edit was made here. Remote or seeded keys do
  // not count as a catalog edit, even when they bring the catalog along.
  const Case cases[] = {
      {"acl brings the catalog", true, {"acl"}, false, false, {"acl", "catalog"}, true, true},
      {"acl brings the catalog when remote", true, {"acl"}, true, false, {"acl", "catalog"}, false, true},
      {"acl brings the catalog when seeded", true, {"acl"}, false, true, {"acl", "catalog"}, false, true},
      {"header brings the catalog", true, {"header"}, false, false, {"header", "catalog"}, true, true},
      {"a seeded header comes alone", true, {"header"}, false, true, {"header"}, false, true},
      {"a member's face keys are dropped, yet it is a catalog edit", false, {"header", "tx:1"}, false, false,
       {"tx:1"}, true, true},
      {"a member cannot queue an account", false, {"account:a1"}, false, false, {}, false, false},
      {"an unkeyed account is dropped", true, {"account:unkeyed", "account:a1"}, false, false, {"account:a1"}, false, true},
      {"a foreign closed document is dropped", true, {"doc:closed", "doc:open"}, false, false, {"doc:open"}, false, true},
      {"empty keys are skipped", true, {"", "void:t"}, false, false, {"void:t"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncOutbox outbox(rulesFor(c.manager));
    const EnqueueOutcome outcome = outbox.enqueue("b1", c.keys, c.remote, c.seeded);
    EXPECT_EQ(outbox.queueOf("b1"), c.queued);
    EXPECT_EQ(outcome.localCatalogEdit, c.catalogEdit);
    EXPECT_EQ(outcome.write, c.write);
    // A remote enqueue is stored but does not wake the sync; a seeded one that writes still does.
    EXPECT_EQ(outcome.wake, c.write && !c.remote);
  }
  SyncOutbox outbox(rulesFor(true));
  EXPECT_FALSE(outbox.enqueue("local", {"tx:1"}).write);
  EXPECT_FALSE(outbox.enqueue("unknown", {"tx:1"}).write);
  EXPECT_FALSE(outbox.hasOutbound("local")) << "local and unknown books queue nothing";
}

TEST(SyncOutbox, RepairMarksAndRepeatedEnqueues) {
  SyncOutbox outbox(rulesFor(true));
  outbox.enqueue("b1", {"tx:1"});
  // The third argument marks keys as repairs. "tx:1" already waits as a local edit, and a repair
  // must not turn it into something weaker, so nothing changes and nothing needs storing.
  EXPECT_FALSE(outbox.enqueue("b1", {"tx:1"}, true).write) << "a queued key is no repair";
  EXPECT_FALSE(outbox.isRepair("b1", "tx:1"));
  EXPECT_TRUE(outbox.enqueue("b1", {"tx:2"}, true).write);
  EXPECT_TRUE(outbox.isRepair("b1", "tx:2"));
  // The queue itself stays the same here, but losing the repair mark is a change that has to be
  // stored.
  EXPECT_TRUE(outbox.enqueue("b1", {"tx:2"}).write) << "a local edit takes the repair mark off";
  EXPECT_FALSE(outbox.isRepair("b1", "tx:2"));

  outbox.enqueue("b1", {"catalog"}, false, true);
  EXPECT_FALSE(outbox.enqueue("b1", {"catalog", "tx:1"}, false, true).write) << "a seeded no-op writes nothing";
  // "catalog" is already queued, as it was in the seeded call above that wrote nothing. A local
  // edit differs: the catalog's content has changed even though its key has not.
  const EnqueueOutcome again = outbox.enqueue("b1", {"catalog"});
  EXPECT_TRUE(again.write && again.wake) << "a local catalog edit always wakes and writes";
}

TEST(SyncOutbox, TheTabSeparatesBooksWhoseIdsShareAPrefix) {
  SyncOutbox outbox(rulesFor(true));
  outbox.enqueue("b1", {"tx:1"});
  outbox.enqueue("b10", {"tx:2"});
  outbox.wantUpload("b10", "a1", {"f1"});
  // Entries are kept as book id, tab, key. Matching on "b1" without the tab would also pick up the
  // entries of "b10", both here and in the dequeue below.
  EXPECT_EQ(outbox.queueOf("b1"), std::vector<std::string>{"tx:1"});
  // Queue entries come first, then files waiting for upload under a "file:" key.
  EXPECT_EQ(outbox.pendingSyncKeys("b10"), (std::vector<std::string>{"tx:2", "file:f1"}));
  outbox.dequeue("b1", {"tx:1"});
  EXPECT_FALSE(outbox.hasOutbound("b1"));
  EXPECT_TRUE(outbox.hasOutbound("b10"));
}

TEST(SyncOutbox, APullProtectsLocalKeysButNotTheCatalog) {
  SyncOutbox outbox(rulesFor(true));
  // The last argument says that a pull is under way. The header brings the catalog into the queue,
  // yet only "tx:1" is to be protected from what the pull brings in.
  const EnqueueOutcome local = outbox.enqueue("b1", {"tx:1", "header"}, false, false, true);
  EXPECT_EQ(local.protect, std::vector<std::string>{"tx:1"});
  EXPECT_TRUE(outbox.enqueue("b1", {"tx:2"}, true, false, true).protect.empty()) << "a repair protects nothing";
}

TEST(SyncOutbox, DequeueOfTheCatalogDropsItsEditsAndSentMarks) {
  SyncOutbox outbox(rulesFor(true));
  outbox.enqueue("b1", {"catalog", "tx:1"});
  // This accessor hands out the set itself for changing, while catalogEditsOf only reads and is
  // empty when the book has no edits.
  outbox.catalogEdits("b1").insert("catalog/merchants/m1");
  // The empty key is skipped. The result tells whether a mark was new, so the same key a second
  // time gives false.
  EXPECT_TRUE(outbox.markSent("b1", {"tx:1", ""}));
  EXPECT_FALSE(outbox.markSent("b1", {"tx:1"})) << "already sent";
  EXPECT_TRUE(outbox.dequeue("b1", {"catalog", "tx:1"}));
  EXPECT_FALSE(outbox.catalogEditsOf("b1"));
  // Both the entry and its sent mark went with the first call, so there is nothing left to change.
  EXPECT_FALSE(outbox.dequeue("b1", {"tx:1"}));
}

// The outbox's half of skipping an access repair: what is queued and the print.
TEST(SyncOutbox, OnlyAccessRepairsWithARecentUnchangedPrintAreSettled) {
  // The time is passed in, so the limits can be checked to the millisecond. A week is 604,800,000
  // ms: a print of exactly that age still counts, one millisecond more does not, and neither does
  // a print from later than now.
  constexpr std::int64_t kNow = 1'750'000'000'000;
  constexpr std::int64_t kWeek = 7LL * 24 * 60 * 60 * 1000;
  struct Case {
    const char* name;
    std::function<void(SyncOutbox&)> change;
    bool settled;
  };
  // Each row spoils one condition of a state that would otherwise be settled; the first and second
  // rows show that state and its age limit.
  const Case cases[] = {
      {"acl and catalog repairs, print an hour old", [](SyncOutbox&) {}, true},
      {"the print exactly a week old", [](SyncOutbox& o) { o.setAccessPrint("b1", {kNow - kWeek, "p"}); }, true},
      {"the print a week and a moment old", [](SyncOutbox& o) { o.setAccessPrint("b1", {kNow - kWeek - 1, "p"}); },
       false},
      {"a print from the future", [](SyncOutbox& o) { o.setAccessPrint("b1", {kNow + 1, "p"}); }, false},
      {"another print", [](SyncOutbox& o) { o.setAccessPrint("b1", {kNow - 1000, "q"}); }, false},
      {"no print", [](SyncOutbox& o) {
         // Forgetting the book takes its print and its queue away, so the repair is queued again.
         // Otherwise the row would fail for want of "acl" and say nothing about the print.
         o.forgetBook("b1");
         o.enqueue("b1", {"acl"}, true);
       }, false},
      {"the catalog queued by a local edit", [](SyncOutbox& o) { o.enqueue("b1", {"catalog"}); }, false},
      {"an entry queued as well", [](SyncOutbox& o) { o.enqueue("b1", {"tx:1"}, true); }, false},
      {"an upload waits", [](SyncOutbox& o) { o.wantUpload("b1", "a1", {"f1"}); }, false},
      {"a catalog edit waits", [](SyncOutbox& o) { o.catalogEdits("b1").insert("catalog/fx"); }, false},
      {"no acl queued", [](SyncOutbox& o) { o.dequeue("b1", {"acl"}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncOutbox outbox(rulesFor(true));
    // Queuing "acl" as a repair brings the catalog as a repair too, which is why both keys are
    // expected back.
    outbox.enqueue("b1", {"acl"}, true);
    outbox.setAccessPrint("b1", {kNow - 60 * 60 * 1000, "p"});
    outbox.enqueue("b2", {"tx:9"});  // another book's work does not count
    c.change(outbox);
    // All or nothing: either both repairs are settled or the result is empty. The print to compare
    // with is always "p", so a row storing "q" stands for access that has changed since.
    const std::vector<std::string> settled = outbox.settledRepairs("b1", "p", kNow);
    const std::vector<std::string> expected = c.settled ? std::vector<std::string>{"acl", "catalog"} : std::vector<std::string>{};
    EXPECT_EQ(settled, expected);
  }
}

TEST(SyncOutbox, EverythingStoredComesBack) {
  SyncOutbox outbox(rulesFor(true));
  // Every part of the outbox gets at least one value, so a part left out of the stored form would
  // show up in the text comparison below. A part added later needs a line here.
  outbox.enqueue("b1", {"tx:1", "acl"});
  outbox.enqueue("b1", {"tx:9"}, true);
  outbox.markSent("b1", {"tx:1"});
  outbox.markSeeded("b1");
  outbox.setAccessPrint("b1", {42, "abc"});
  outbox.catalogEdits("b1").insert("catalog/fx");
  outbox.setFacePushed("b1", "Home");
  // The same file is asked for twice on purpose, so a repeated request goes through the round trip
  // as well.
  outbox.wantUpload("b1", "a1", {"f1", "f1"});
  outbox.queueFileDrop({"b1", "t1", "f0", "a1"});
  outbox.queueVoid({"b1", "t2", "a1", std::nullopt, {"f2"}, {}});

  SyncOutbox again(rulesFor(true));
  // Loading returns the number of items it could not read, so 0 means nothing was lost.
  EXPECT_EQ(again.loadOutbox(outbox.outboxText()), 0);
  EXPECT_EQ(again.loadVoids(outbox.voidsText()), 0);
  EXPECT_EQ(again.outboxText(), outbox.outboxText());
  EXPECT_EQ(again.voidsText(), outbox.voidsText());
  EXPECT_TRUE(again.isRepair("b1", "tx:9"));
  ASSERT_TRUE(again.pendingVoid("b1", "t2"));
  EXPECT_FALSE(again.pendingVoid("b1", "t2")->toAccountId);
  // A missing target account is written as an explicit null rather than left out.
  EXPECT_NE(outbox.voidsText().find("\"toAccountId\":null"), std::string::npos);
}

// The journal a run of changes leaves: each write carries only what changed,
// and replaying every write gives the outbox back as it was.
// Removals are settled lazily; whatever order of removals, reads and enqueues,
// the queue lists each key once, in the order it was queued.
TEST(SyncOutbox, RemovalsInStepsKeepTheQueueInOrderWithoutDuplicates) {
  using Keys = std::vector<std::string>;
  // The steps run on a queue of "tx:0" to "tx:4". The expected list is checked twice: on the
  // outbox itself, and on a second one built from its journal.
  struct RemovalCase {
    const char* what;
    std::function<void(SyncOutbox&)> steps;
    Keys expected;
  };
  // Twelve hundred keys queued behind the five, then removed with "tx:1" in one call.
  const auto queueAndRemoveThousands = [](SyncOutbox& o) {
    // Keys 100 to 1299 make 1,200 entries, none of them among the first five. Together with "tx:1"
    // one call removes 1,201 keys and leaves "tx:0", "tx:2", "tx:3" and "tx:4".
    Keys many;
    for (int i = 100; i < 1300; ++i) many.push_back("tx:" + std::to_string(i));
    o.enqueue("b1", many);
    many.push_back("tx:1");
    o.dequeue("b1", many);
  };
  const std::vector<RemovalCase> rows = {
      {"removed in two steps, read after",
       [](SyncOutbox& o) {
         // No read between the two calls, so the second removal meets a queue in which the first
         // may still be unsettled.
         o.dequeue("b1", {"tx:1"});
         o.dequeue("b1", {"tx:3"});
       },
       {"tx:0", "tx:2", "tx:4"}},
      {"removed, queued again before any read",
       [](SyncOutbox& o) {
         o.dequeue("b1", {"tx:1", "tx:2"});
         // The old place of "tx:1" may still be in the list at this point. It must not come back
         // to life: the key belongs at the end, after "tx:4", and only once.
         o.enqueue("b1", {"tx:1"});
       },
       {"tx:0", "tx:3", "tx:4", "tx:1"}},
      {"removed, read, queued again, removed",
       [](SyncOutbox& o) {
         o.dequeue("b1", {"tx:0"});
         // The read in the middle settles the first removal, so the key queued next meets a list
         // that no longer holds its old place.
         EXPECT_EQ(o.queueOf("b1").size(), 4u);
         o.enqueue("b1", {"tx:0"});
         o.dequeue("b1", {"tx:4", "tx:0"});
       },
       {"tx:1", "tx:2", "tx:3"}},
      {"every key removed", [](SyncOutbox& o) { o.dequeue("b1", {"tx:0", "tx:1", "tx:2", "tx:3", "tx:4"}); }, {}},
      {"thousands removed at once, read, one queued again",
       [&](SyncOutbox& o) {
         queueAndRemoveThousands(o);
         EXPECT_EQ(o.queueOf("b1"), (Keys{"tx:0", "tx:2", "tx:3", "tx:4"}));
         o.enqueue("b1", {"tx:1"});
       },
       {"tx:0", "tx:2", "tx:3", "tx:4", "tx:1"}},
      {"dropped a few at a time, removed behind and ahead of the drop meanwhile",
       [&](SyncOutbox& o) {
         queueAndRemoveThousands(o);
         // The argument limits how much one call does, and false means removed entries are still
         // waiting to be dropped.
         EXPECT_FALSE(o.dropSomeRemoved(2));
         // "tx:0" lies at the front, where the drop has already passed, and "tx:4" further on.
         // Both have to go, whichever side of the drop they are on.
         o.dequeue("b1", {"tx:0", "tx:4"});
         // The limit keeps a drop that never finishes from hanging the test. Even at three entries
         // looked at per call, 1,206 queued entries need about 402 calls, well under 1,000.
         int slices = 0;
         while (!o.dropSomeRemoved(3) && slices < 1000) ++slices;
         EXPECT_LT(slices, 1000);
         // With nothing left to drop, further calls keep answering true.
         EXPECT_TRUE(o.dropSomeRemoved(3));
       },
       {"tx:2", "tx:3"}},
      {"read halfway through a drop, then removed again",
       [](SyncOutbox& o) {
         o.dequeue("b1", {"tx:1", "tx:3"});
         EXPECT_FALSE(o.dropSomeRemoved(2));
         // A read in the middle of a drop must show neither removed keys nor an entry twice,
         // however far the drop has come.
         EXPECT_EQ(o.queueOf("b1"), (Keys{"tx:0", "tx:2", "tx:4"}));
         o.dequeue("b1", {"tx:0"});
       },
       {"tx:2", "tx:4"}},
      {"queued again halfway through a drop",
       [](SyncOutbox& o) {
         o.dequeue("b1", {"tx:1", "tx:3"});
         // The drop stops partway with "tx:3" still to go. "tx:1" is then queued anew, and the
         // rest of the drop must not take the new entry for the removed one.
         EXPECT_FALSE(o.dropSomeRemoved(3));
         o.enqueue("b1", {"tx:1"});
       },
       {"tx:0", "tx:2", "tx:4", "tx:1"}},
  };
  for (const RemovalCase& row : rows) {
    SyncOutbox outbox(rulesFor(true));
    outbox.enqueue("b1", {"tx:0", "tx:1", "tx:2", "tx:3", "tx:4"});
    // A neighbouring book shares the outbox, to show that removals and drops for b1 leave its
    // entry alone.
    outbox.enqueue("b2", {"tx:9"});
    row.steps(outbox);
    EXPECT_EQ(outbox.queueOf("b1"), row.expected) << row.what;
    EXPECT_EQ(outbox.hasOutbound("b1"), !row.expected.empty()) << row.what;
    EXPECT_EQ(outbox.queueOf("b2"), Keys{"tx:9"}) << row.what;
    SyncOutbox stored(rulesFor(true));
    // The first journal taken from a new outbox holds all of it, so these lines alone are enough
    // to rebuild the queue.
    stored.loadJournal(outbox.takeJournal().lines());
    EXPECT_EQ(stored.queueOf("b1"), row.expected) << row.what << ": as the journal replays it";
  }
}

TEST(SyncOutbox, TheJournalStoresEachChangeOnceAndReplaysToTheSameOutbox) {
  SyncOutbox outbox(rulesFor(true));
  std::vector<std::string> journal;
  struct Written {
    bool whole = false;
    std::vector<std::string> lines;
  };
  auto write = [&] {
    const SyncOutbox::JournalWrite taken = outbox.takeJournal();
    const Written written{taken.whole, taken.lines()};
    // This is how a store has to treat a write: a whole one replaces everything kept so far, any
    // other is added at the end. Adding a whole write to old lines, or replacing them with a
    // partial one, would break the replay.
    if (written.whole) journal.clear();
    journal.insert(journal.end(), written.lines.begin(), written.lines.end());
    return written;
  };
  for (int i = 0; i < 100; ++i) outbox.enqueue("b1", {"tx:" + std::to_string(i)});
  const Written first = write();
  EXPECT_TRUE(first.whole) << "a new outbox replaces whatever journal was there";
  EXPECT_EQ(first.lines.size(), 1u);
  // "tx:7" is already queued, so this repair adds no line. The five lines counted below come from
  // the four calls around it.
  outbox.enqueue("b1", {"tx:7"}, true);
  outbox.enqueue("b1", {"tx:new"}, true);
  outbox.markSent("b1", {"tx:1", "tx:2"});
  outbox.markSeeded("b1");
  EXPECT_EQ(write().lines.size(), 5u) << "one added queue entry, its repair mark, two sent marks, one seed";
  // "tx:1" takes its sent mark with it and "tx:new" its repair mark, while "tx:50" has neither.
  // With the three queue entries that makes five lines, and the pushed name and the upload share
  // the sixth.
  outbox.dequeue("b1", {"tx:1", "tx:new", "tx:50"});
  outbox.setFacePushed("b1", "Home");
  outbox.wantUpload("b1", "a1", {"f1"});
  const Written removed = write();
  EXPECT_FALSE(removed.whole);
  EXPECT_EQ(removed.lines.size(), 6u) << "three queue entries, a sent mark, a repair mark, the small parts";
  EXPECT_TRUE(write().lines.empty()) << "nothing changed, nothing to store";

  SyncOutbox again(rulesFor(true));
  EXPECT_EQ(again.loadJournal(journal), 0);
  EXPECT_EQ(again.outboxText(), outbox.outboxText());
  EXPECT_FALSE(again.isRepair("b1", "tx:new"));
  // Loading without losses leaves the stored journal valid, so later changes can be added to it
  // instead of writing it anew.
  EXPECT_FALSE(again.takeJournal().whole) << "a sound journal goes on as it is";
}

// A push that takes most of a large queue off changes more than the outbox then
// holds: the change is stored as the whole outbox, and the changes after it as lines.
TEST(SyncOutbox, ChangesOutgrowingTheOutboxAreStoredWholeAndTheJournalGoesOnAfter) {
  SyncOutbox outbox(rulesFor(true));
  std::vector<std::string> journal;
  auto write = [&] {
    const SyncOutbox::JournalWrite taken = outbox.takeJournal();
    if (taken.whole) journal.clear();
    const std::vector<std::string> lines = taken.lines();
    journal.insert(journal.end(), lines.begin(), lines.end());
    return taken.whole;
  };
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) keys.push_back("tx:" + std::to_string(i));
  outbox.enqueue("b1", keys);
  write();
  outbox.markSent("b1", keys);
  // Keys 0 to 289 leave the queue together with their sent marks, and ten of each remain. Listing
  // the removals would take far more room than those ten.
  outbox.dequeue("b1", std::vector<std::string>(keys.begin(), keys.begin() + 290));
  EXPECT_TRUE(write()) << "290 removals from each of two sets against 10 entries left";
  EXPECT_EQ(journal.size(), 1u);
  // One of the ten entries left, and it has a sent mark, so the removal takes two lines after the
  // single whole one. Nine entries stay.
  outbox.dequeue("b1", {"tx:295"});
  EXPECT_FALSE(write()) << "the next change is a line again";
  EXPECT_EQ(journal.size(), 3u) << "the whole outbox, then the queue entry and the sent mark removed";

  SyncOutbox again(rulesFor(true));
  EXPECT_EQ(again.loadJournal(journal), 0);
  EXPECT_EQ(again.outboxText(), outbox.outboxText());
  EXPECT_EQ(again.queueOf("b1").size(), 9u);
}

TEST(SyncOutbox, ADamagedJournalLineCostsOnlyItselfAndTheNextWriteIsWhole) {
  SyncOutbox outbox(rulesFor(true));
  // The first line is a whole outbox and the rest are changes applied in order. The backslash-t
  // stays as written in the raw string and becomes a tab only when the JSON is parsed.
  const std::vector<std::string> journal{
      R"(["outbox",{"queue":["b1\ttx:1","b1\ttx:2"],"repairs":["b1\ttx:2"],"ups":[{"bookId":"b1","fileId":"f-1","bucketId":"a-1"}]}])",
      R"(["queue+","b1\ttx:3"])",
      R"(["queue+","b1\ttx:4)",  // cut short by a crash
      R"(["queue-",7])",
      R"(["queue-","b1\ttx:2"])",
      R"(["sent+","b1\ttx:3"])",
      R"(["parts",{"facePushed":{"b1":"Shop"}}])",
  };
  // The two lost lines are the one cut short and the one with a number for a key. So "tx:4" never
  // arrives, the numbered removal takes nothing off, and the sound lines after them still apply:
  // "tx:3" is added and "tx:2" removed.
  EXPECT_EQ(outbox.loadJournal(journal), 2);
  EXPECT_EQ(outbox.queueOf("b1"), (std::vector<std::string>{"tx:1", "tx:3"}));
  EXPECT_FALSE(outbox.isRepair("b1", "tx:2")) << "a mark whose entry left the queue goes with it";
  EXPECT_TRUE(outbox.isSent("b1", "tx:3"));
  EXPECT_EQ(outbox.facePushedOf("b1"), "Shop");
  EXPECT_EQ(outbox.ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-1"}})) << "parts the line leaves out stay";
  // After a loss the next write replaces the whole journal, so the damaged lines are not read
  // again at the next start.
  EXPECT_TRUE(outbox.takeJournal().whole);
}

TEST(SyncOutbox, APartlyDamagedStoredOutboxKeepsEveryReadableItem) {
  SyncOutbox outbox(rulesFor(true));
  // Damage is mixed in at several depths: a wrong item inside a list, a whole part of the wrong
  // type, and a repair mark with no queue entry. Each may cost only itself.
  const int lost = outbox.loadOutbox(
      R"({"queue":["b1\ttx:1",{"bad":1},"b1\ttx:2"],"repairs":["b1\ttx:2","b1\tgone"],"accessPrints":"broken",)"
      R"("seeded":7,"sent":["b1\ttx:1"],"catalogEdits":{"b1":"bad","b2":["catalog/fx"]},"facePushed":{"b1":"  ","b2":"Shop"},)"
      R"("drops":[{"bookId":1},{"bookId":"b1","fileId":"f-2"}],"ups":[{"bookId":"b1","fileId":"f-1","bucketId":"a-1"}]})");
  // Only that something was lost is checked, not how many items the damage counts as.
  EXPECT_GT(lost, 0);
  EXPECT_EQ(outbox.queueOf("b1"), (std::vector<std::string>{"tx:1", "tx:2"}));
  EXPECT_TRUE(outbox.isRepair("b1", "tx:2"));
  // The drop whose book id is a number is left out. The other names only a book and a file, which
  // is enough to keep it, and its missing fields read as empty strings.
  EXPECT_EQ(outbox.drops(), (std::vector<SyncFileDrop>{{"b1", "", "f-2", ""}}));
  EXPECT_EQ(outbox.ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-1"}}));
  EXPECT_EQ(outbox.catalogEditsOf("b2"), std::set<std::string>{"catalog/fx"});
  EXPECT_FALSE(outbox.facePushedOf("b1")) << "a blank face is no face";
  EXPECT_EQ(outbox.facePushedOf("b2"), "Shop");
  EXPECT_TRUE(outbox.dequeue("b1", {"tx:1"})) << "the sent mark came back too";

  SyncOutbox voids(rulesFor(true));
  voids.loadVoids(R"([{"id": 5}, 3, {"bookId":"b1","id":"t-2","accountId":"a-1"}])");
  ASSERT_EQ(voids.voids().size(), 1u) << "one bad void does not cost the others";
  EXPECT_EQ(voids.voids()[0].id, "t-2");
  // Text that cannot be parsed at all counts as one loss, whatever it may have held.
  EXPECT_EQ(voids.loadVoids("not json"), 1);
}

}  // namespace
}  // namespace voma::tests
