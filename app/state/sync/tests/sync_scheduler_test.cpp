// When rounds run and how their outcome is kept, driven by a manual clock: no
// test waits for real seconds.
#include <gtest/gtest.h>

#include "domain/common/completer.h"
#include "state/owned_task.h"
#include "state/sync/sync_scheduler.h"
#include "state/sync/tests/manual_sync_clock.h"

namespace voma::tests {
namespace {

// Runs a SyncScheduler against hooks that a test scripts and a clock that moves only when told to.
// Whenever the scheduler starts a round body, the fixture files one of these with the arguments it
// received, a gate that holds the body open and the report it will answer with. A test starts
// calls or ticks, looks at the filed rounds, opens a gate or advances the clock, and then reads
// the scheduler's state. The checks directly after a gate opens expect the follow-up work to have
// happened before complete() returns.
struct Round {
  std::string bookId;
  bool maintain;
  bool pullFirst;
  Completer gate;
  SyncReport report;
};

// The hooks read these fields at the moment the scheduler asks, so changing `outbound` between
// calls changes the next answer without building a new scheduler.
class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerHooks hooks() {
    SchedulerHooks h;
    h.canRun = [this](const std::string& id) { return id != "local"; };
    h.isLocal = [](const std::string& id) { return id == "local"; };
    h.currentBookId = [this] { return current; };
    h.hasOutbound = [this](const std::string&) { return outbound; };
    h.queueHasCatalog = [](const std::string&) { return false; };
    h.transferForbids = [](const std::string&) { return false; };
    h.removed = [](const std::string&) { return false; };
    h.roundBody = [this](std::string bookId, bool maintain, bool pullFirst) -> QCoro::Task<SyncReport> {
      // The record is shared between the coroutine and `rounds`, so a test can reach it while the
      // body is suspended. `nextReport` is copied in here, at the start; changing it later affects
      // only rounds not yet started.
      auto round = std::make_shared<Round>(Round{bookId, maintain, pullFirst, {}, nextReport});
      rounds.push_back(round);
      if (!autoFinish) co_await round->gate;
      // Read after the gate, so a test may still edit the round's own report while it is held.
      co_return round->report;
    };
    h.releaseBook = [this](const std::string& id) { released.push_back(id); };
    h.pulse = [this] { ++pulses; };
    h.writePreference = [this](const char* key, const std::string& text) { prefs[key] = text; };
    return h;
  }

  // Starts a call and keeps what it answers.
  void call(const std::string& bookId, bool maintain, bool pullFirst) {
    // Shared with the coroutine, which fills it when syncBook returns. Until then it stays empty,
    // which is how a test tells an unanswered call from an answered one.
    auto slot = std::make_shared<std::optional<SyncReport>>();
    answers.push_back(slot);
    startOwned(life.watch(), [this, slot, bookId, maintain, pullFirst]() -> QCoro::Task<> {
      *slot = co_await scheduler.syncBook(bookId, maintain, pullFirst);
    });
  }

  // A tick that finds the book ready; the round ends at once with `report`.
  void tickRound(SyncReport report) {
    // Must be set before the tick, because the body copies it as it starts. Both settings stay in
    // force, so later ticks in the same test end at once with the same report.
    nextReport = std::move(report);
    autoFinish = true;
    scheduler.tickNow();
  }

  ManualSyncClock clock;
  std::string current = "b1";
  bool outbound = false;
  bool autoFinish = false;
  SyncReport nextReport;
  std::vector<std::shared_ptr<Round>> rounds;
  std::vector<std::string> released;
  int pulses = 0;
  std::map<std::string, std::string> prefs;
  std::vector<std::shared_ptr<std::optional<SyncReport>>> answers;
  Lifetime life;
  // Declared last on purpose of order: it takes a reference to `clock` and hooks that point into
  // this fixture, so those members must be built before it and destroyed after it.
  SyncScheduler scheduler{clock, hooks()};
};

TEST_F(SchedulerTest, CallsDuringARunShareItAndFoldIntoOneRerunThatPullsFirst) {
  call("b1", true, false);
  ASSERT_EQ(rounds.size(), 1u);
  rounds[0]->report.pushedCount = 7;
  call("b1", true, false);
  // Only the middle one of the three folded calls asks to pull first, so the re-run has to combine
  // the requests; keeping just the first or the last would lose it.
  call("b1", true, true);
  call("b1", true, false);
  EXPECT_EQ(rounds.size(), 1u) << "one round per book";
  rounds[0]->gate.complete();
  ASSERT_EQ(rounds.size(), 2u) << "exactly one re-run";
  EXPECT_TRUE(rounds[1]->pullFirst);
  EXPECT_TRUE(rounds[1]->maintain);
  // The second round is still held at its gate here, so the callers that folded into the re-run
  // are answered without waiting for it.
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->pushedCount, 7) << "every caller gets the first run's result";
  }
  rounds[1]->gate.complete();
  EXPECT_EQ(rounds.size(), 2u);
  EXPECT_FALSE(scheduler.running("b1"));
}

TEST_F(SchedulerTest, ARoundShowsOnlyAfter800MsAndOnlyWhenItMaintainsOrHasWork) {
  struct Case {
    bool maintain;
    bool outbound;
    std::int64_t lasts;
    bool shown;
  };
  // The first two cases pin the threshold to the millisecond: hidden at 799, shown at 800. The
  // last one runs far past it, yet stays hidden because it neither maintains nor has anything to
  // send.
  const Case cases[] = {{true, false, 799, false}, {true, false, 800, true}, {false, true, 900, true}, {false, false, 5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maintain " << c.maintain << " outbound " << c.outbound << " lasts " << c.lasts);
    outbound = c.outbound;
    const std::size_t before = rounds.size();
    call("b1", c.maintain, true);
    clock.advance(c.lasts);
    EXPECT_EQ(scheduler.isVisible("b1"), c.shown);
    rounds[before]->gate.complete();
    EXPECT_FALSE(scheduler.isVisible("b1")) << "a finished round is not shown";
  }
}

// `current` is "b1", so b2 is the book off screen. Its second call folds into a re-run, and the
// release has to wait for that one to end.
TEST_F(SchedulerTest, ABookNotOnScreenIsReleasedAfterItsRunUnlessARerunFollows) {
  call("b2", true, true);
  call("b2", true, true);
  rounds[0]->gate.complete();
  EXPECT_TRUE(released.empty()) << "a re-run still needs the book";
  rounds[1]->gate.complete();
  EXPECT_EQ(released, std::vector<std::string>{"b2"});
  call("b1", true, true);
  rounds[2]->gate.complete();
  EXPECT_EQ(released, std::vector<std::string>{"b2"}) << "the book on screen stays";
}

TEST_F(SchedulerTest, RoundBodiesOfDifferentBooksRunOneAtATime) {
  call("b1", true, true);
  call("b2", true, true);
  ASSERT_EQ(rounds.size(), 1u) << "b2 waits for b1's body";
  rounds[0]->gate.complete();
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[1]->bookId, "b2");
  rounds[1]->gate.complete();
}

TEST_F(SchedulerTest, IdleTickRoundsBackOff15Then30Then60AndAnEnqueueWakesTheBook) {
  // After each idle round, the earliest next tick round: 15 s, 30 s, then 60 s.
  std::int64_t previous = clock.nowMs();
  // Starts the series at time zero. With one tick a second, the following rounds fall at 15, 45,
  // 105 and 165 s; the repeated 60 s shows that the wait stops growing. The waits are whole
  // seconds, so stepping by 1000 ms measures them exactly.
  tickRound({});
  for (const std::int64_t expected : {15000, 30000, 60000, 60000}) {
    const std::size_t before = rounds.size();
    while (rounds.size() == before) {
      clock.advance(1000);
      scheduler.tickNow();
    }
    EXPECT_EQ(clock.nowMs() - previous, expected);
    previous = clock.nowMs();
  }
  // No time has passed since the last round, so a fresh 60 s wait is in force. Only the wake lets
  // the next tick through.
  scheduler.wakeIdle("b1");
  const std::size_t before = rounds.size();
  scheduler.tickNow();
  EXPECT_EQ(rounds.size(), before + 1) << "a local enqueue brings the book back at the next tick";
}

TEST_F(SchedulerTest, ABusyOrWorkingTickRoundSetsTheNextWait) {
  struct Case {
    const char* name;
    SyncReport report;
    std::int64_t wait;
  };
  SyncReport busy;
  busy.status = "busy";
  SyncReport pushed;
  pushed.pushedCount = 2;
  const Case cases[] = {{"busy counts as idle", busy, 15000}, {"work brings the tick back in 5 s", pushed, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the wait left by the previous case's last round; otherwise the second case's first
    // tick would fall inside it and start nothing.
    scheduler.wakeIdle(std::nullopt);
    tickRound(c.report);
    const std::size_t before = rounds.size();
    // One millisecond short of the wait must start nothing, and the next one must start the round:
    // 14999 against 15000, then 4999 against 5000.
    clock.advance(c.wait - 1);
    scheduler.tickNow();
    EXPECT_EQ(rounds.size(), before);
    clock.advance(1);
    scheduler.tickNow();
    EXPECT_EQ(rounds.size(), before + 1);
  }
}

TEST_F(SchedulerTest, FailuresCountRetryTwiceCoolDownAndAPushClearsOnlyTheCooldown) {
  autoFinish = true;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    // "book" and the empty key are filtered out, leaving "tx:1". The count goes on from the
    // previous pass although a retry round ran in between, so a retry ending with a default report
    // does not reset it.
    scheduler.noteFail("b1", {"tx:1", "book", ""});
    ASSERT_TRUE(scheduler.failOf("b1"));
    EXPECT_EQ(scheduler.failOf("b1")->attempts, attempt);
    EXPECT_EQ(scheduler.failOf("b1")->keys, std::vector<std::string>{"tx:1"});
    const std::size_t before = rounds.size();
    scheduler.tickNow();
    EXPECT_EQ(rounds.size(), before) << "the cooldown keeps the tick away";
    // No tick is called here: the retry comes from the clock alone. Attempts 1 and 2 each add one
    // round, attempt 3 adds none.
    clock.advance(SyncScheduler::kRetryMs);
    EXPECT_EQ(rounds.size(), before + (attempt < 3 ? 1 : 0)) << "retries after the first two failures only";
  }
  scheduler.push("b1");
  EXPECT_TRUE(scheduler.failOf("b1")) << "a push keeps the notice";
  // The idle wait holds the tick back separately from the cooldown. Lifting it leaves the check
  // below to show whether the cooldown is gone.
  scheduler.wakeIdle("b1");
  const std::size_t before = rounds.size();
  scheduler.tickNow();
  EXPECT_EQ(rounds.size(), before + 1) << "the push removed the cooldown";
  EXPECT_NE(prefs["sync_fail_notices"].find("\"attempts\":3"), std::string::npos);

  // "book" is filtered out and no key remains, so the call removes the notice instead of counting
  // a fourth attempt.
  scheduler.noteFail("b1", {"book"});
  EXPECT_FALSE(scheduler.failOf("b1")) << "nothing failing settles the notice";
}

TEST(SyncFailKeys, KeepsRealKeysThenCoverThenTheTrimmedDocument) {
  // The empty key and "book" go, while the repeated "tx:1" stays twice. The cover flag and the
  // document id, trimmed from "  d-1 " to "d-1", are then appended in that order.
  EXPECT_EQ(syncFailKeys({"", "tx:1", "book", "tx:1"}, true, std::string("  d-1 ")),
            (std::vector<std::string>{"tx:1", "tx:1", "cover", "doc:d-1"}));
  // Unlike repeated incoming keys, the two appended ones are not added again when the list already
  // holds them.
  EXPECT_EQ(syncFailKeys({"cover", "doc:d-1"}, true, std::string("d-1")), (std::vector<std::string>{"cover", "doc:d-1"}));
}

TEST_F(SchedulerTest, StoredNoticesKeepTheLaterEntryAndDropOnesWithoutABook) {
  scheduler.loadFailures(R"([{"bookId":"b1","attempts":1,"keys":["tx:1"]},{"attempts":4},)"
                         R"({"bookId":"b1","attempts":2,"keys":["tx:2"]}])",
                         R"({"b1":{"error":"connect","fullSuccess":"2026-01-02T03:04:05.000Z"}})");
  ASSERT_TRUE(scheduler.failOf("b1"));
  EXPECT_EQ(scheduler.failOf("b1")->attempts, 2);
  // The stored entry without a bookId must not end up filed under an empty id.
  EXPECT_FALSE(scheduler.failOf(""));
  EXPECT_EQ(scheduler.errorOf("b1"), "connect");
  // The stored time is read as UTC and kept in milliseconds: 1767312000 s for that day's midnight
  // plus 11045 s for 03:04:05.
  EXPECT_EQ(scheduler.lastFullSuccess("b1"), 1767323045000);
}

TEST_F(SchedulerTest, APartlyDamagedStoredRecordKeepsEveryReadableNoticeAndActivity) {
  scheduler.loadFailures(R"([{"bookId":"b1","attempts":"two"},{"bookId":"b2","attempts":1,"keys":["tx:2",7]},)"
                         R"({"bookId":3},{"bookId":"b4","keys":"tx:4"},"stray",{"bookId":"b5","attempts":2}])",
                         R"({"b1":{"error":5},"b2":{"error":"connect"},"b3":[],"b5":{"error":""}})");
  EXPECT_FALSE(scheduler.failOf("b1")) << "attempts of the wrong kind";
  EXPECT_FALSE(scheduler.failOf("b4")) << "keys that are no list";
  ASSERT_TRUE(scheduler.failOf("b2"));
  // A number inside the key list is kept as its text, whereas a `keys` value that is not a list
  // costs the whole notice.
  EXPECT_EQ(scheduler.failOf("b2")->keys, (std::vector<std::string>{"tx:2", "7"}));
  ASSERT_TRUE(scheduler.failOf("b5")) << "a notice after damaged ones is kept";
  EXPECT_EQ(scheduler.failOf("b5")->attempts, 2);
  EXPECT_FALSE(scheduler.errorOf("b1"));
  EXPECT_EQ(scheduler.errorOf("b2"), "connect");
  // An empty error is a recorded value, distinct from b1, whose numeric error leaves nothing
  // recorded.
  EXPECT_EQ(scheduler.errorOf("b5"), "") << "activity after a damaged book is kept";

  // Loading replaces what was held before: b2's notice from the first load is gone after
  // unreadable text.
  scheduler.loadFailures("[{\"bookId\":\"b1\",", "{");
  EXPECT_FALSE(scheduler.failOf("b2")) << "a value that is no JSON at all reads as nothing";
}

TEST_F(SchedulerTest, ACleanPullFirstRoundRecordsFullSuccessAndAFailedOneItsWord) {
  call("b1", true, true);
  clock.advance(1000);
  rounds[0]->gate.complete();
  EXPECT_EQ(scheduler.errorOf("b1"), "");
  // The success time is when the round ended, 1000 ms after it started.
  EXPECT_EQ(scheduler.lastFullSuccess("b1"), clock.nowMs());
  nextReport.status = "connect";
  call("b1", true, true);
  rounds[1]->gate.complete();
  EXPECT_EQ(scheduler.errorOf("b1"), "connect");
  EXPECT_NE(prefs["sync_activity"].find("connect"), std::string::npos);

  // A server that answers a whole page of text leaves only its start behind,
  // never half a character.
  const std::string page = "a" + std::string(3000, 'x');
  const std::string wide = std::string(199, 'y') + "\u00e9" + std::string(500, 'z');  // the two-byte é straddles the cut
  // The limit is 200 bytes. `page` is cut exactly there; in `wide` byte 200 is the first half of
  // the é, so the cut moves back to 199.
  for (const auto& [word, kept] : {std::pair{page, page.substr(0, 200)}, std::pair{wide, std::string(199, 'y')}}) {
    nextReport.status = word;
    call("b1", true, true);
    rounds.back()->gate.complete();
    EXPECT_EQ(scheduler.errorOf("b1"), kept);
    // The stored text is bounded too: the long word is cut before it is written, and each new word
    // replaces the last one.
    EXPECT_LT(prefs["sync_activity"].size(), 300u);
  }
}

}  // namespace
}  // namespace voma::tests
