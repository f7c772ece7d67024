/*
 * Checks how the device identity and the book states are kept in the secure store while the app
 * lock is off, unlocked or locked, and how jobs on one book wait for each other. The storage tests
 * build a new SyncSecrets for nearly every call over one shared store, so what carries from call
 * to call is the stored text. They read that text directly to tell a plain entry from a sealed
 * envelope. The last test uses timers and a log to show the order in which queued jobs run.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <chrono>

#include "domain/common/json.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/sync_transport.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

using test::runTask;

const Bytes kAppKey = Bytes(32, 0x42);
const Bytes kOtherKey = Bytes(32, 0x43);

// The three states of the app lock: off, on with the key at hand, and on without a key. In the
// last one nothing can be sealed or opened.
SyncAppLock lockOff() { return {}; }
SyncAppLock unlocked(Bytes key = kAppKey) { return {true, key}; }
SyncAppLock locked() { return {true, std::nullopt}; }

// One store seen from two sides: with() goes through SyncSecrets under a chosen lock, while raw()
// and put() bypass it to see or plant the exact stored text.
struct Secrets {
  std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
  SyncSecrets with(SyncAppLock lock) { return SyncSecrets(store, std::move(lock)); }
  std::string raw(const std::string& key) const {
    const auto entries = store->entries();
    const auto it = entries.find(key);
    return it == entries.end() ? "" : it->second;
  }
  void put(const std::string& key, const std::string& value) { runTask(store->write(key, value)); }
};

// Only SyncLocked counts as an answer. Any other exception passes through and fails the calling
// test, so an unrelated error is not mistaken for a lock.
bool throwsLocked(QCoro::Task<SyncDevice> task) {
  try {
    runTask(std::move(task));
  } catch (const SyncLocked&) {
    return true;
  }
  return false;
}

TEST(SyncDeviceIdentity, MintedOnceWithAValidIdAndKeptAfterwards) {
  Secrets s;
  const SyncDevice first = runTask(s.with(lockOff()).device());
  // The letter "d" and 16 more characters.
  EXPECT_EQ(first.id.size(), 17u);
  EXPECT_EQ(first.id[0], 'd');
  EXPECT_TRUE(validSyncId(first.id));
  EXPECT_EQ(base64ToBytes(first.signPub), syncSignPublicKey(first.signSeed));
  EXPECT_EQ(base64ToBytes(first.encPub), syncEncPublicKey(first.encSeed));
  const SyncDevice again = runTask(s.with(lockOff()).device());
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.signSeed, first.signSeed);
  const DeviceCard card = runTask(s.with(lockOff()).identity());
  // The card carries the id and the public keys only; neither seed is in it.
  EXPECT_EQ(card, (DeviceCard{first.id, "human", first.signPub, first.encPub}));
}

// The device id becomes part of request paths, so an entry with a slash or a space in its id must
// not be used as it stands. The last sample has a good id but a signSeed of only four base64
// characters, which is 3 bytes where the other seed has 32.
TEST(SyncDeviceIdentity, AnUnreadableEntryIsReplacedAndNeverSent) {
  const std::string seed = bytesToBase64(Bytes(32, 1));
  for (const std::string& stored : {
           std::string("not json"), std::string("[1]"),
           R"({"id":"d0011/../x","signSeed":")" + seed + R"(","encSeed":")" + seed + R"("})",
           R"({"id":"d 1","signSeed":")" + seed + R"(","encSeed":")" + seed + R"("})",
           R"({"id":"d0011223344556677","signSeed":"AAAA","encSeed":")" + seed + R"("})",
       }) {
    Secrets s;
    s.put(kSyncDeviceEntry, stored);
    const SyncDevice device = runTask(s.with(lockOff()).device());
    EXPECT_TRUE(validSyncId(device.id)) << stored;
    EXPECT_EQ(device.id.size(), 17u) << stored;
    EXPECT_NE(s.raw(kSyncDeviceEntry), stored);
  }
}

// The plain and the sealed text of one identity are planted in fresh stores under different locks.
// Minting over an identity that merely cannot be opened would turn this device into a stranger to
// its books, so those cases must throw instead.
TEST(SyncDeviceIdentity, LockMatrixNeverMintsOverAValidIdentity) {
  Secrets plainStore;
  const SyncDevice original = runTask(plainStore.with(lockOff()).device());
  const std::string plain = plainStore.raw(kSyncDeviceEntry);
  const std::string sealed = protectSyncSecret(plain, kAppKey);

  // Lock on and unlocked, entry still plain: read as it is, and sealed from now on.
  {
    Secrets s;
    s.put(kSyncDeviceEntry, plain);
    EXPECT_EQ(runTask(s.with(unlocked()).device()).id, original.id);
    // Reading the device is enough to seal it; no separate call to protect the entry was made.
    EXPECT_TRUE(isSyncSecretEnvelope(s.raw(kSyncDeviceEntry)));
    EXPECT_EQ(runTask(s.with(unlocked()).device()).id, original.id);
  }
  // Sealed and opened with the key.
  {
    Secrets s;
    s.put(kSyncDeviceEntry, sealed);
    EXPECT_EQ(runTask(s.with(unlocked()).device()).signSeed, original.signSeed);
  }
  // Locked; sealed under another key; sealed while the lock is off: "locked", and kept.
  for (const SyncAppLock& lock : {locked(), unlocked(kOtherKey), lockOff()}) {
    Secrets s;
    s.put(kSyncDeviceEntry, sealed);
    EXPECT_TRUE(throwsLocked(s.with(lock).device()));
    // The stored text must be the same to the letter, so a refused read may not rewrite the entry
    // either.
    EXPECT_EQ(s.raw(kSyncDeviceEntry), sealed);
  }
  // Locked with nothing stored: nothing can be written either.
  {
    Secrets s;
    EXPECT_TRUE(throwsLocked(s.with(locked()).device()));
    EXPECT_TRUE(s.store->entries().empty());
  }
}

TEST(SyncBookState, ReadsMissingEmptyAndNonObjectsAsEmptyAndRefusesNonJson) {
  Secrets s;
  SyncSecrets secrets = s.with(lockOff());
  EXPECT_EQ(runTask(secrets.bookState("b1")), Json::object());
  s.put("voma_sync_book_b1", "");
  EXPECT_EQ(runTask(secrets.bookState("b1")), Json::object());
  s.put("voma_sync_book_b1", "[1,2]");
  EXPECT_EQ(runTask(secrets.bookState("b1")), Json::object());
  s.put("voma_sync_book_b1", "{broken");
  // Broken text is an error and not an empty state: the state holds the bucket keys, and a caller
  // that took it for empty could save over them.
  EXPECT_ANY_THROW(runTask(secrets.bookState("b1")));
  EXPECT_THROW(runTask(secrets.bookState("../b1")), CloudSyncException);

  runTask(secrets.saveBook("b1", Json{{"joined", true}, {"applied", 7}}));
  EXPECT_TRUE(runTask(secrets.isJoined("b1")));
  runTask(secrets.forgetBook("b1"));
  EXPECT_FALSE(runTask(secrets.isJoined("b1")));
  // Forgetting a book that has no entry any more must pass without an exception.
  runTask(secrets.forgetBook("b1"));
}

TEST(SyncBookState, SealedUnderTheLockAndStillLockedWhenTheLockIsOff) {
  Secrets s;
  runTask(s.with(unlocked()).saveBook("b1", Json{{"joined", true}}));
  EXPECT_TRUE(isSyncSecretEnvelope(s.raw("voma_sync_book_b1")));
  EXPECT_TRUE(runTask(s.with(unlocked()).isJoined("b1")));
  const std::string sealed = s.raw("voma_sync_book_b1");
  // Turning the lock off does not open what was sealed before; without the key the entry reads as
  // locked, not as empty.
  EXPECT_THROW(runTask(s.with(lockOff()).bookState("b1")), SyncLocked);
  EXPECT_THROW(runTask(s.with(locked()).bookState("b1")), SyncLocked);
  EXPECT_THROW(runTask(s.with(locked()).saveBook("b1", Json::object())), SyncLocked);
  // The refused save above must leave the earlier envelope in place.
  EXPECT_EQ(s.raw("voma_sync_book_b1"), sealed);
}

TEST(SyncSecretsProtection, SealsAndOpensEachEntryOnce) {
  Secrets s;
  const SyncDevice device = runTask(s.with(lockOff()).device());
  runTask(s.with(lockOff()).saveBook("b1", Json{{"applied", 3}}));
  runTask(s.with(lockOff()).saveBook("b2", Json{{"applied", 4}}));

  EXPECT_THROW(runTask(s.with(locked()).protectSecrets({"b1"})), SyncLocked);
  EXPECT_FALSE(isSyncSecretEnvelope(s.raw(kSyncDeviceEntry)));

  // The device entry is sealed though only books are listed. "b3" has no entry and must not gain
  // one, and "b2" is not listed, so it stays plain.
  runTask(s.with(unlocked()).protectSecrets({"b1", "b3"}));
  EXPECT_TRUE(isSyncSecretEnvelope(s.raw(kSyncDeviceEntry)));
  EXPECT_TRUE(isSyncSecretEnvelope(s.raw("voma_sync_book_b1")));
  EXPECT_FALSE(isSyncSecretEnvelope(s.raw("voma_sync_book_b2")));
  EXPECT_FALSE(s.store->entries().count("voma_sync_book_b3"));
  const std::string sealedOnce = s.raw("voma_sync_book_b1");
  runTask(s.with(unlocked()).protectSecrets({"b1"}));
  // The second pass finds an envelope and leaves it as it is; sealing it again would put one
  // envelope inside another.
  EXPECT_EQ(s.raw("voma_sync_book_b1"), sealedOnce);

  // "b2" was never sealed, so this call meets a plain entry too and must keep its text.
  runTask(s.with(unlocked()).unprotectSecrets({"b1", "b2"}));
  EXPECT_EQ(runTask(s.with(lockOff()).device()).id, device.id);
  EXPECT_EQ(runTask(s.with(lockOff()).bookState("b1")), (Json{{"applied", 3}}));
  EXPECT_EQ(s.raw("voma_sync_book_b2"), R"({"applied":4})");
}

// The books are opened in the order given and each is written back as it opens. "b1" is therefore
// already plain when "b2" stops the call: a failure part way does not undo the earlier entries.
TEST(SyncSecretsProtection, AnEnvelopeUnderAnotherKeyStopsTheOpeningAndStaysSealed) {
  Secrets s;
  runTask(s.with(unlocked()).saveBook("b1", Json{{"applied", 1}}));
  runTask(s.with(unlocked(kOtherKey)).saveBook("b2", Json{{"applied", 2}}));
  EXPECT_THROW(runTask(s.with(unlocked()).unprotectSecrets({"b1", "b2"})), SyncLocked);
  EXPECT_FALSE(isSyncSecretEnvelope(s.raw("voma_sync_book_b1")));
  EXPECT_TRUE(isSyncSecretEnvelope(s.raw("voma_sync_book_b2")));
}

// Logs its start and end around a real wait, so overlapping jobs show up as interleaved lines. The
// delay is also the result, which lets the caller tell the jobs apart.
QCoro::Task<int> job(std::vector<std::string>& log, std::string name, int delayMs, bool fail) {
  log.push_back(name + " start");
  const std::chrono::milliseconds delay(delayMs);
  co_await QCoro::sleepFor(delay);
  log.push_back(name + " end");
  if (fail) throw std::runtime_error(name + " failed");
  co_return delayMs;
}

TEST(SyncBookSection, JobsOfABookRunInQueueOrderPastAFailure) {
  // The jobs start their timers as soon as they are made, before runTask runs.
  test::ensureQtApp();
  std::vector<std::string> log;
  // Turns a failed job into -1, so that awaiting it does not end the whole test. A coroutine
  // lambda reads its captures from the lambda object, so this one is kept in a variable that
  // outlives its tasks.
  auto queued = [&](std::string book, std::string name, int delayMs, bool fail) -> QCoro::Task<int> {
    try {
      // The job is handed over as a function and not as a task, because a task starts running as
      // soon as it is made and would not wait for its turn.
      std::function<QCoro::Task<int>()> work = [&log, name, delayMs, fail] { return job(log, name, delayMs, fail); };
      QCoro::Task<int> turn = exclusiveBook<int>(book, std::move(work));
      co_return co_await std::move(turn);
    } catch (const std::runtime_error&) {
      co_return -1;
    }
  };
  auto all = [&]() -> QCoro::Task<std::vector<int>> {
    auto a = queued("b1", "a", 20, false);
    auto b = queued("b1", "b", 1, true);
    auto c = queued("b1", "c", 1, false);
    auto other = queued("b2", "x", 1, false);
    std::vector<int> results;
    // All four jobs are queued before this first wait, so the order of the waits affects only the
    // order of the results: x gives 1, a gives 20, b fails with -1 and c gives 1.
    results.push_back(co_await std::move(other));
    results.push_back(co_await std::move(a));
    results.push_back(co_await std::move(b));
    results.push_back(co_await std::move(c));
    co_return results;
  };
  EXPECT_EQ(runTask(all()), (std::vector<int>{1, 20, -1, 1}));
  // The other book's job did not wait for the first book's long job.
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "x start", "x end", "a end", "b start", "b end", "c start",
                                           "c end"}));
  // Nothing is left queued: a later job starts at once.
  log.clear();
  auto later = [&]() -> QCoro::Task<bool> {
    auto d = queued("b1", "d", 5, false);
    // Checked before the first wait, so "d start" can be in the log only if the job began within
    // the call that queued it.
    const bool startedAtOnce = log == std::vector<std::string>{"d start"};
    co_await std::move(d);
    co_return startedAtOnce;
  };
  EXPECT_TRUE(runTask(later()));
}

}  // namespace
}  // namespace voma
