#pragma once
// One running program per Windows user, held with named kernel objects: a
// per-user Instance mutex and activate event in the global namespace (the user's
// SID in their names) and a per-session Running mutex. The lock is held by
// keeping the handles open. Every object is made for this user alone, and one
// that exists already counts only when this user owns it, so that nobody else
// can squat a name to keep the program from starting or to get it woken.
// Plain Win32, no Qt.
#include <windows.h>

#include <string>

namespace voma {

class InstanceLock {
 public:
  enum Status { kHolder = 0, kOther = 1, kFailed = 2 };

  // wake: when another instance holds the lock, set its activate event and post
  // the activation message to its window.
  InstanceLock(const std::wstring& applicationId, bool wake);
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Status status() const { return status_; }
  // Borrowed by the window, which consumes its signal when it comes forward.
  HANDLE activateEvent() const { return activateEvent_; }

  // Closes the Running mutex, the Instance mutex and the activate event.
  void Release();

 private:
  void WakeRunningInstance(const std::wstring& applicationId);

  Status status_ = kFailed;
  HANDLE instanceMutex_ = nullptr;
  HANDLE runningMutex_ = nullptr;
  HANDLE activateEvent_ = nullptr;
};

// The process token's user as a SID string (S-1-5-21-…); empty on failure.
std::wstring CurrentUserSid();

// The registered "VOMA.Desktop.ActivateWindow" message; 0 when it cannot be had.
UINT ActivationMessageId();

}  // namespace voma
