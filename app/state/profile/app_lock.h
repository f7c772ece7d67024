#pragma once
// The app lock. Book keys live under the device key while the lock is off and
// under the app key while it is on; the app key itself is kept only sealed by
// the hardware key and by the recovery code. Locking after a grace period in the
// background, unlocking, recovery, rebinding and the wipe, and the preference
// "app_lock" as JSON {on, destroy, fails, grace}.
#include <QObject>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/common/lifetime.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/book_crypto.h"
#include "domain/platform/hardware_auth.h"
#include "state/state_core.h"

namespace voma {

class AppProfile;

class AppLock : public QObject {
  Q_OBJECT

 public:
  AppLock(StateCore& core, KeyHost& host, AppProfile& profile);
  ~AppLock() override;

  bool on = false;
  bool keyLost = false;  // the hardware-sealed app key is missing or invalidated
  bool destroy = false;  // wipe the books when verification reaches the system limit
  std::int64_t graceSec = 15;

  bool isLocked() const { return on && !appKey_; }
  const std::optional<Bytes>& appKey() const { return appKey_; }
  bool keyWaitingToRebind() const { return keyToRebind_.has_value(); }

  QCoro::Task<AppLockEnableResult> enable();
  QCoro::Task<bool> disable();
  QCoro::Task<HardwareAuth> unlock();
  QCoro::Task<bool> recover(std::string code);
  QCoro::Task<bool> rebind();
  // Both act only while the lock is on; a grace outside the offered values becomes 15.
  QCoro::Task<> setDestroy(bool value);
  QCoro::Task<> setGrace(std::int64_t seconds);

  // The lock gate arms when the window leaves the foreground and disarms on resume.
  void arm();
  void disarm();
  // What the window went through, as the lock gate sees it: a minimised window is
  // paused, a hidden one hidden. Arms, or marks the foreground and disarms.
  enum class WindowLife { resumed, inactive, paused, hidden, detached };
  static WindowLife windowLifeOf(bool visible, bool minimised, bool active);
  void windowLifeChanged(WindowLife life);
  void lockBooks();
  QCoro::Task<> wipe();
  bool beginUnlockAuth() { return unlockAuthRunning_ = true; }
  bool endUnlockAuth() { return unlockAuthRunning_ = false; }
  // Starts a one-shot timer; dropping the handle cancels it. Tests put a fake here.
  using TimerStarter = std::function<std::shared_ptr<void>(std::int64_t seconds, std::function<void()> fire)>;
  void setTimerStarter(TimerStarter starter) { timerStarter_ = std::move(starter); }

  void load();
  QCoro::Task<> persist();

 private:
  friend struct AppStateTestAccess;  // tests look at the private fields
  void lockNow_();
  QCoro::Task<> installAppKey_(Bytes key);
  QCoro::Task<> dropBooksLocal_();
  SecretStore& secrets_() const { return core_.secrets(); }

  StateCore& core_;
  KeyHost& host_;
  AppProfile& profile_;
  std::optional<Bytes> appKey_;
  std::optional<Bytes> keyToRebind_;
  std::int64_t fails_ = 0;
  bool unlockAuthRunning_ = false;
  std::shared_ptr<void> timer_;
  TimerStarter timerStarter_;
  Lifetime lifetime_;
};

}  // namespace voma
