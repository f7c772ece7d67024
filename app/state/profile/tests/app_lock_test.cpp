// The app lock against a real vault, an in-memory secure store and a stand-in
// for the host's hardware key on the in-process channel.
#include <QVariantMap>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/common/base64.h"
#include "domain/platform/method_channel.h"
#include "domain/platform/platform_hardware_key.h"
#include "state/tests/state_fixture.h"
#include "state/profile/app_lock.h"

namespace voma::tests {
namespace {

// kKey1 is the key stored for b1; kKey2 only seals a row of b2 and is put in no slot.
const Bytes kKey1(32, 0x11);
const Bytes kKey2(32, 0x22);

// Seals by keeping the bytes under a numbered handle; destroying the key forgets
// every handle, as a real hardware key would.
class FakeHardwareKey {
 public:
  FakeHardwareKey() {
    channel_.setHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
      co_return answer(method, arguments.toMap());
    });
  }
  // The handler captures this, so it is taken off before the members go. A copy would not be the
  // object the handler points to, hence no copying.
  ~FakeHardwareKey() { channel_.setHandler({}); }
  FakeHardwareKey(const FakeHardwareKey&) = delete;
  FakeHardwareKey& operator=(const FakeHardwareKey&) = delete;

  bool available = true;
  std::string sealStatus = "ok";
  std::string openStatus = "ok";
  int opens = 0;
  int destroys = 0;

 private:
  // "available" and "destroy" answer with a plain bool, "seal" and "open" with a map holding a
  // status; another method gets an invalid QVariant.
  QVariant answer(const QString& method, const QVariantMap& arguments) {
    QVariantMap reply;
    if (method == "available") return available;
    if (method == "destroy") {
      ++destroys;
      sealed_.clear();
      return true;
    }
    if (method == "seal") {
      reply["status"] = QString::fromStdString(sealStatus);
      if (sealStatus == "ok") {
        // serial_ is not reset by a destroy, so an old handle cannot name a later seal: after
        // handle "1" and a destroy the next is "2", and opening "1" gives "invalidated".
        const QString handle = QString::number(++serial_);
        sealed_[handle] = arguments.value("bytes").toString();
        reply["packed"] = handle;
      }
      return reply;
    }
    if (method == "open") {
      ++opens;
      const QString handle = arguments.value("packed").toString();
      // A forced status wins over the lookup, so a test can refuse a handle that is still held;
      // opens has already counted the attempt.
      if (openStatus != "ok") {
        reply["status"] = QString::fromStdString(openStatus);
      } else if (!sealed_.contains(handle)) {
        reply["status"] = "invalidated";
      } else {
        reply["status"] = "ok";
        reply["bytes"] = sealed_[handle];
      }
      return reply;
    }
    return {};
  }

  MethodChannel channel_{QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host};
  std::map<QString, QString> sealed_;
  int serial_ = 0;
};

// Timers that fire only when the test says so.
struct FakeTimers {
  struct Started {
    std::int64_t seconds;
    std::function<void()> fire;
    // Weak, so that the caller's handle alone keeps the timer alive: once the lock lets go of it,
    // running() turns false.
    std::weak_ptr<void> handle;
  };
  // Entries are not removed, so the size counts the timers started so far and the last entry is
  // the newest.
  std::vector<Started> started;
  AppLock::TimerStarter starter() {
    return [this](std::int64_t seconds, std::function<void()> fire) {
      auto handle = std::make_shared<int>(0);
      started.push_back({seconds, std::move(fire), handle});
      return std::shared_ptr<void>(handle);
    };
  }
  bool running() const { return !started.empty() && !started.back().handle.expired(); }
  void fireLast() {
    if (running()) started.back().fire();
  }
};

class AppLockTest : public StateFixture {
 protected:
  // Two catalog books: "b1" with its key in its device slot, "b2" without any.
  AppState& withBooks() {
    setPref("data_rev", 2);  // of the current layout: nothing stored is dropped
    AppState& s = loadState();
    runToEnd(s.store()->saveDeviceWrap("b1", kKey1));
    // A leftover PIN check, which turning the lock on must remove.
    runToEnd(secrets->write("pin_b1", "old check"));
    s.books = {Book::fromJson(Json{{"id", "b1"}, {"name", "Home"}}), Book::fromJson(Json{{"id", "b2"}, {"name", "Work"}})};
    // Set before a test arms the lock, so that its grace timers are the fake ones.
    s.appLock().setTimerStarter(timers.starter());
    return s;
  }

  // Returns the recovery code, or an empty string when none came. EXPECT is used because
  // GoogleTest's ASSERT macros need a function returning void. The lambda's captures live in a
  // temporary that lasts until runToEnd returns.
  std::string enable() {
    AppLockEnableResult result;
    runToEnd([&]() -> QCoro::Task<> { result = co_await state->appLock().enable(); }());
    EXPECT_EQ(result.status, HardwareAuth::ok);
    return result.recoveryCode.value_or("");
  }
  // An exception of the task has to leave through runToEnd, before the empty result is
  // dereferenced; the EXPECT_THROW checks around run rely on it.
  template <class T>
  T run(QCoro::Task<T> task) {
    std::optional<T> result;
    runToEnd([&]() -> QCoro::Task<> { result = co_await std::move(task); }());
    return *result;
  }
  bool has(const std::string& entry) const { return secrets->entries().contains(entry); }
  Json prefJson(const char* key) const { return Json::parse(pref(key).toStdString()); }

  FakeHardwareKey hardware;
  FakeTimers timers;
};

TEST_F(AppLockTest, TurningTheLockOnMovesEveryKeyUnderTheAppKeyAndOffMovesItBack) {
  setPref("book_locks", R"({"b1":{"on":true,"bio":true,"grace":30,"destroy":true,"fails":2,"until":0}})");
  AppState& s = withBooks();
  const std::string code = enable();
  // Eight groups of four characters joined by seven dashes: 8 * 4 + 7 = 39.
  EXPECT_EQ(code.size(), 39u);
  EXPECT_TRUE(s.appLock().on);
  EXPECT_FALSE(s.isLocked());
  EXPECT_FALSE(has("bmk_b1") || has("bmk_b2") || has("pin_b1"));
  EXPECT_TRUE(has(kAppKeyHardwareEntry) && has(kAppKeyRecoveryEntry));
  const Bytes appKey = *access().appKey();
  EXPECT_EQ(run(s.store()->loadAppWrap("b1", appKey)), kKey1);
  // b2 had no key and no rows, so it is given a new key, while b1 keeps its own.
  const std::optional<Bytes> fresh = run(s.store()->loadAppWrap("b2", appKey));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->size(), 32u);
  // The dumps are compared as text, so the order of the fields counts too.
  EXPECT_EQ(prefJson("app_lock").dump(), R"({"on":true,"destroy":false,"fails":0,"grace":15})");
  // The lock on, the pin and the biometric switch and the grace go; the rest stays.
  EXPECT_EQ(prefJson("book_locks").dump(),
            R"({"b1":{"bio":false,"grace":0,"destroy":true,"fails":2,"until":0}})");

  EXPECT_TRUE(run(s.appLock().disable()));
  EXPECT_FALSE(s.appLock().on);
  EXPECT_FALSE(has("abmk_b1") || has("abmk_b2") || has(kAppKeyHardwareEntry) || has(kAppKeyRecoveryEntry));
  EXPECT_EQ(run(s.store()->loadDeviceWrap("b1")), kKey1);
  // The key made when the lock came on must survive its going off, or anything sealed with it in
  // between could not be read.
  EXPECT_EQ(run(s.store()->loadDeviceWrap("b2")), *fresh);
  EXPECT_EQ(prefJson("app_lock")["on"], false);
}

TEST_F(AppLockTest, TheSyncIdentityAndBookStatesAreSealedWithTheLockAndOpenedWhenItGoes) {
  AppState& s = withBooks();
  const std::string identity = R"({"id":"dev-1","seed":"c2VlZA=="})";
  runToEnd(secrets->write("voma_sync_device_v1", identity));
  runToEnd(secrets->write("voma_sync_book_b1", R"({"applied":3})"));
  enable();
  // The stored text must now be an envelope, and turning the lock off must give back exactly the
  // text written above.
  EXPECT_TRUE(isSyncSecretEnvelope(*run(secrets->read("voma_sync_device_v1"))));
  EXPECT_TRUE(isSyncSecretEnvelope(*run(secrets->read("voma_sync_book_b1"))));
  EXPECT_FALSE(has("voma_sync_book_b2")) << "nothing is made for a book without a state";

  EXPECT_TRUE(run(s.appLock().disable()));
  EXPECT_EQ(*run(secrets->read("voma_sync_device_v1")), identity);
  EXPECT_EQ(*run(secrets->read("voma_sync_book_b1")), R"({"applied":3})");
}

TEST_F(AppLockTest, AKeyThatCannotBeOpenedStopsTheLockAndChangesNoSlot) {
  AppState& s = withBooks();
  // b1's key can be opened and b2's cannot. Moving the keys one by one without opening them all
  // first would already have changed b1's slot when b2 fails.
  runToEnd(secrets->write("bmk_b2", "not a wrap of any key"));
  const auto before = secrets->entries();
  EXPECT_THROW(enable(), std::exception);
  EXPECT_EQ(secrets->entries(), before);
  EXPECT_FALSE(s.appLock().on);
  EXPECT_FALSE(access().appKey());
  EXPECT_FALSE(hasPref("app_lock"));
}

TEST_F(AppLockTest, ABookWithRowsButNoKeyIsNeverGivenANewOne) {
  AppState& s = withBooks();
  // The row is sealed with kKey2, but no slot holds that key. A new key for b2 would leave the row
  // unreadable, so enable must throw instead of treating b2 as an unused book.
  s.store()->putPayload(kKey2, "b2", "t-1", "tx", Json{{"id", "t-1"}}, 1);
  const auto before = secrets->entries();
  EXPECT_THROW(enable(), std::exception);
  EXPECT_EQ(secrets->entries(), before);
  EXPECT_FALSE(s.appLock().on);
}

TEST_F(AppLockTest, AFailedTurningOffKeepsTheLockAndEveryKey) {
  AppState& s = withBooks();
  enable();
  const auto before = secrets->entries();
  secrets->setFailing(true);
  EXPECT_THROW(run(s.appLock().disable()), std::exception);
  // Switched back before the checks below, which read the wrapped key through the same store.
  secrets->setFailing(false);
  EXPECT_EQ(secrets->entries(), before);
  EXPECT_TRUE(s.appLock().on);
  EXPECT_EQ(run(s.store()->loadAppWrap("b1", *access().appKey())), kKey1);
  // The verification mark ended with the failure: the grace lock still works.
  runToEnd(s.appLock().setGrace(0));
  s.appLock().arm();
  EXPECT_TRUE(s.isLocked());
}

TEST_F(AppLockTest, AHardwareKeyThatCannotSealChangesNothing) {
  AppState& s = withBooks();
  const auto before = secrets->entries();
  // One state serves all the cases, since a refused enable must leave the lock off and the entries
  // as they were. The first case has a seal status of "ok", so the unavailable key alone makes it
  // refuse.
  for (const auto& [available, sealStatus, expected] :
       std::vector<std::tuple<bool, std::string, HardwareAuth>>{{false, "ok", HardwareAuth::unavailable},
                                                                {true, "cancel", HardwareAuth::cancel},
                                                                {true, "lockout", HardwareAuth::lockout}}) {
    hardware.available = available;
    hardware.sealStatus = sealStatus;
    const AppLockEnableResult result = run(s.appLock().enable());
    EXPECT_EQ(result.status, expected);
    EXPECT_FALSE(result.recoveryCode);
    EXPECT_EQ(secrets->entries(), before);
    EXPECT_FALSE(s.appLock().on);
  }
}

TEST_F(AppLockTest, UnlockOutcomes) {
  struct Case {
    std::string openStatus;
    bool destroy;
    bool removeSeal;
    HardwareAuth result;
    bool locked;
    bool keyLost;
    bool wiped;
  };
  // Only a lockout with destroy set wipes the books, and then no lock is left, so locked is false.
  // The same lockout without destroy stays locked, and "cancel" or "sensor" wipe nothing even with
  // destroy set. A seal that is gone or invalidated sets keyLost.
  const std::vector<Case> cases = {
      {"ok", false, false, HardwareAuth::ok, false, false, false},
      {"ok", false, true, HardwareAuth::invalidated, true, true, false},
      {"invalidated", false, false, HardwareAuth::invalidated, true, true, false},
      {"lockout", true, false, HardwareAuth::lockout, false, false, true},
      {"lockout", false, false, HardwareAuth::lockout, true, false, false},
      {"cancel", true, false, HardwareAuth::cancel, true, false, false},
      {"sensor", true, false, HardwareAuth::sensor, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openStatus);
    // One FakeHardwareKey serves the whole loop, so the status forced by the case before is put
    // back ahead of the setup.
    hardware.openStatus = "ok";
    setPref("app_lock", "");
    AppState& s = withBooks();
    enable();
    // Has to follow enable, as setDestroy does nothing while the lock is off.
    runToEnd(s.appLock().setDestroy(c.destroy));
    s.appLock().lockBooks();
    ASSERT_TRUE(s.isLocked());
    EXPECT_TRUE(access().bmkCache().empty());
    if (c.removeSeal) runToEnd(secrets->remove(kAppKeyHardwareEntry));
    hardware.openStatus = c.openStatus;
    const int opensBefore = hardware.opens;
    EXPECT_EQ(run(s.appLock().unlock()), c.result);
    // With its entry removed the seal counts as lost without asking the hardware, so no opening is
    // counted.
    EXPECT_EQ(hardware.opens - opensBefore, c.removeSeal ? 0 : 1);
    EXPECT_EQ(s.isLocked(), c.locked);
    EXPECT_EQ(s.appLock().keyLost, c.keyLost);
    EXPECT_EQ(s.books.empty(), c.wiped);
    if (c.wiped) {
      EXPECT_FALSE(s.appLock().on);
      EXPECT_FALSE(has("abmk_b1") || has(kAppKeyHardwareEntry) || has(kAppKeyRecoveryEntry));
    }
    if (c.result == HardwareAuth::ok) {
      // The cache was empty after lockBooks, so unlocking must have filled it again.
      EXPECT_EQ(access().bmkCache().at("b1"), kKey1);
    }
  }
}

TEST_F(AppLockTest, TheRecoveryCodeOpensTheKeyAndARebindSealsItAgain) {
  AppState& s = withBooks();
  const std::string code = enable();
  s.appLock().lockBooks();
  // Has the form of a real code but does not open the key, so no key may wait for a rebind.
  EXPECT_FALSE(run(s.appLock().recover("AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA")));
  EXPECT_FALSE(s.appLock().keyWaitingToRebind());
  // The right code opens the key but not the books: they stay locked until the hardware has sealed
  // the key again.
  EXPECT_TRUE(run(s.appLock().recover(code)));
  ASSERT_TRUE(s.appLock().keyWaitingToRebind());

  hardware.sealStatus = "failed";
  EXPECT_FALSE(run(s.appLock().rebind()));
  // A failed rebind keeps the opened key, so the retry below needs no code.
  EXPECT_TRUE(s.appLock().keyWaitingToRebind());
  EXPECT_TRUE(s.isLocked());

  hardware.sealStatus = "ok";
  EXPECT_TRUE(run(s.appLock().rebind()));
  EXPECT_FALSE(s.appLock().keyWaitingToRebind());
  EXPECT_FALSE(s.isLocked());
  EXPECT_EQ(access().bmkCache().at("b1"), kKey1);

  // The new hardware seal unlocks, and the code still opens the key.
  s.appLock().lockBooks();
  EXPECT_EQ(run(s.appLock().unlock()), HardwareAuth::ok);
  EXPECT_TRUE(run(s.appLock().recover(code)));
}

TEST_F(AppLockTest, GracePeriod) {
  AppState& s = withBooks();
  enable();

  // A grace of 0 locks at once.
  runToEnd(s.appLock().setGrace(0));
  s.appLock().arm();
  EXPECT_TRUE(s.isLocked());
  EXPECT_EQ(run(s.appLock().unlock()), HardwareAuth::ok);

  runToEnd(s.appLock().setGrace(30));
  // Inactive but still in the foreground: the timer ends without locking.
  s.appLock().arm();
  ASSERT_TRUE(timers.running());
  EXPECT_EQ(timers.started.back().seconds, 30);
  timers.fireLast();
  EXPECT_FALSE(s.isLocked());
  EXPECT_FALSE(timers.running());

  // Paused, then resumed before the timer fires: cancelled.
  s.setInForeground(false);
  s.appLock().arm();
  s.setInForeground(true);
  s.appLock().disarm();
  EXPECT_FALSE(timers.running());
  EXPECT_FALSE(s.isLocked());

  // Paused while an unlock prompt runs: nothing arms and nothing locks.
  s.setInForeground(false);
  s.appLock().beginUnlockAuth();
  // The count is compared because it would also show a timer that was started and dropped at once.
  const std::size_t startedBefore = timers.started.size();
  s.appLock().arm();
  s.appLock().lockBooks();
  EXPECT_EQ(timers.started.size(), startedBefore);
  EXPECT_FALSE(s.isLocked());
  s.appLock().endUnlockAuth();

  // Paused for the whole grace period: locks.
  s.appLock().arm();
  // The app has been out of the foreground since before the prompt, so firing locks this time.
  timers.fireLast();
  EXPECT_TRUE(s.isLocked());
}

TEST_F(AppLockTest, AMinimisedOrHiddenWindowLocksAfterTheGraceAndAResumedOneDoesNot) {
  using Life = AppLock::WindowLife;
  EXPECT_EQ(AppLock::windowLifeOf(false, false, false), Life::hidden);
  EXPECT_EQ(AppLock::windowLifeOf(true, true, false), Life::paused);
  EXPECT_EQ(AppLock::windowLifeOf(true, false, false), Life::inactive);
  EXPECT_EQ(AppLock::windowLifeOf(true, false, true), Life::resumed);

  AppState& s = withBooks();
  enable();
  // Focus lost, then minimised: one grace period, from the first arming.
  s.appLock().windowLifeChanged(Life::inactive);
  s.appLock().windowLifeChanged(Life::paused);
  // The step to paused must not start a second timer, or the grace period would begin again.
  EXPECT_EQ(timers.started.size(), 1u);
  // setInForeground is not called here, so windowLifeChanged itself must have recorded that the
  // window left the foreground; otherwise the timer would end without locking.
  timers.fireLast();
  EXPECT_TRUE(s.isLocked());

  EXPECT_EQ(run(s.appLock().unlock()), HardwareAuth::ok);
  s.appLock().windowLifeChanged(Life::resumed);
  s.appLock().windowLifeChanged(Life::hidden);
  s.appLock().windowLifeChanged(Life::resumed);
  EXPECT_FALSE(timers.running());
  EXPECT_FALSE(s.isLocked());
}

TEST_F(AppLockTest, SettingsActOnlyWhileTheLockIsOn) {
  AppState& s = withBooks();
  // Both calls are ignored while the lock is off: the grace stays at 15 and destroy at false.
  runToEnd(s.appLock().setGrace(60));
  runToEnd(s.appLock().setDestroy(true));
  EXPECT_EQ(s.appLock().graceSec, 15);
  EXPECT_FALSE(s.appLock().destroy);
  enable();
  // 45 is not an accepted period, so 15 stays; 300 is accepted and stored.
  runToEnd(s.appLock().setGrace(45));
  EXPECT_EQ(s.appLock().graceSec, 15);
  runToEnd(s.appLock().setGrace(300));
  EXPECT_EQ(prefJson("app_lock")["grace"], 300);
}

TEST_F(AppLockTest, StoredSettingsAreReadForgivingly) {
  struct Case {
    const char* stored;
    bool on;
    std::int64_t grace;
  };
  // 20 is not an accepted period and falls back to 15. In the second and third cases a string ends
  // the reading, at grace and at fails, so the 60 is not reached, yet the lock flag read before it
  // stays true. An array is no settings object, so the lock is off.
  for (const Case& c : std::vector<Case>{{R"({"on":true,"destroy":false,"fails":0,"grace":20})", true, 15},
                                         {R"({"on":true,"fails":1,"grace":"30"})", true, 15},
                                         {R"({"on":true,"fails":"x","grace":60})", true, 15},
                                         {R"({"on":true,"grace":900})", true, 900},
                                         {R"([1,2])", false, 15}}) {
    SCOPED_TRACE(c.stored);
    setPref("app_lock", c.stored);
    AppState& s = loadState();
    EXPECT_EQ(s.appLock().on, c.on);
    // A state loaded with the lock on has no app key yet, so it starts locked.
    EXPECT_EQ(s.isLocked(), c.on);
    EXPECT_EQ(s.appLock().graceSec, c.grace);
  }
}

TEST_F(AppLockTest, BookLockEntriesKeepOnlyMeaningfulValues) {
  // b1: an "until" of 0 and a negative count keep nothing; b2 is not an object;
  // b3's grace of the wrong kind ends the reading after its lock flag.
  setPref("book_locks",
          R"({"b1":{"until":0,"fails":-2,"destroy":true},"b2":"junk","b3":{"on":true,"grace":"x"},"b4":{"destroy":true}})");
  withBooks();
  enable();
  // b3 was read only as far as its PIN lock, which enable drops, so it has no entry left; b4 comes
  // after the stop and was not read. b1 is kept for its destroy setting, with the other values at
  // false or 0.
  EXPECT_EQ(prefJson("book_locks").dump(), R"({"b1":{"bio":false,"grace":0,"destroy":true,"fails":0,"until":0}})");
}

TEST_F(AppLockTest, LockingWritesQueuedTransactionsFirst) {
  AppState& s = withBooks();
  enable();
  access().loaded().insert("b1");
  // Not awaited before the lock. lockBooks empties the key cache, so the queued row has to be
  // sealed first or the write could not succeed.
  const Pending write = s.persistTx(Tx::fromJson(Json{{"id", "t-1"}, {"bookId", "b1"}, {"happenedAt", 0}, {"amountCents", 5}}));
  s.appLock().lockBooks();
  runToEnd(write.settled());
  EXPECT_FALSE(write.failed());
  EXPECT_TRUE(s.isLocked());
  EXPECT_EQ(run(s.appLock().unlock()), HardwareAuth::ok);
  const Bytes key = access().bmkCache().at("b1");
  // The row opens with b1's key after the next unlock, which shows it was stored under that key
  // and not lost.
  EXPECT_EQ(run(s.store()->listPayloads(key, "b1", "tx")).size(), 1u);
}

}  // namespace
}  // namespace voma::tests
