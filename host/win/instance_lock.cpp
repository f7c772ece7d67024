#include "instance_lock.h"

#include <aclapi.h>
#include <sddl.h>

#include <mutex>
#include <vector>

namespace voma {
namespace {

// The token's user SID, copied out of the token information.
std::vector<BYTE> currentUserSidBytes() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> info(size, 0);
  std::vector<BYTE> sid;
  if (size != 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    if (IsValidSid(user)) sid.assign(static_cast<BYTE*>(user), static_cast<BYTE*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

// A security descriptor that this user owns and that grants this user alone.
class UserOnlySecurity {
 public:
  explicit UserOnlySecurity(PSID user) {
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = static_cast<LPWSTR>(user);
    if (SetEntriesInAclW(1, &access, nullptr, &acl_) != ERROR_SUCCESS) acl_ = nullptr;
    ok_ = acl_ != nullptr && InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorOwner(&descriptor_, user, FALSE) &&
          SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~UserOnlySecurity() {
    if (acl_ != nullptr) LocalFree(acl_);
  }
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

  bool ok() const { return ok_; }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  PACL acl_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

bool ownedBy(HANDLE object, PSID user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool same = owner != nullptr && EqualSid(owner, user);
  LocalFree(descriptor);
  return same;
}

// Creates the named object, or opens it when it exists; existed tells which.
// An existing object that this user does not own is refused (null).
template <class Create>
HANDLE createOrOpen(Create create, PSID user, bool& existed) {
  SetLastError(0);
  HANDLE handle = create();
  existed = handle != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (existed && !ownedBy(handle, user)) {
    CloseHandle(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

std::wstring CurrentUserSid() {
  std::vector<BYTE> sid = currentUserSidBytes();
  if (sid.empty()) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid.data(), &text)) return {};
  std::wstring copy(text);
  LocalFree(text);
  return copy;
}

UINT ActivationMessageId() {
  static std::once_flag once;
  static UINT message = 0;
  std::call_once(once, [] { message = RegisterWindowMessageW(L"VOMA.Desktop.ActivateWindow"); });
  return message;
}

InstanceLock::InstanceLock(const std::wstring& applicationId, bool wake) {
  std::vector<BYTE> sidBytes = currentUserSidBytes();
  const std::wstring sid = CurrentUserSid();
  if (sidBytes.empty() || sid.empty() || ActivationMessageId() == 0) return;
  PSID user = sidBytes.data();
  UserOnlySecurity security(user);
  if (!security.ok()) return;

  const std::wstring eventName = L"Global\\" + applicationId + L".Activate." + sid;
  const std::wstring instanceName = L"Global\\" + applicationId + L".Instance." + sid;
  const std::wstring runningName = applicationId + L".Running";
  bool existed = false;
  activateEvent_ = createOrOpen(
      [&] { return CreateEventW(security.attributes(), FALSE, FALSE, eventName.c_str()); }, user, existed);
  if (activateEvent_ == nullptr) return;

  instanceMutex_ = createOrOpen(
      [&] { return CreateMutexW(security.attributes(), FALSE, instanceName.c_str()); }, user, existed);
  if (instanceMutex_ == nullptr) return;
  if (!existed) {
    // The session's mutex is shared by every user of the session: it may well
    // belong to another user, and then says only that someone runs here.
    SetLastError(0);
    runningMutex_ = CreateMutexW(security.attributes(), FALSE, runningName.c_str());
    if (runningMutex_ == nullptr) {
      if (GetLastError() != ERROR_ACCESS_DENIED) return;
      existed = true;  // another user's, which we may not open
    } else {
      existed = GetLastError() == ERROR_ALREADY_EXISTS;
    }
  }
  if (existed) {
    status_ = kOther;
    if (wake) WakeRunningInstance(applicationId);
    return;
  }
  status_ = kHolder;
}

void InstanceLock::Release() {
  for (HANDLE* handle : {&runningMutex_, &instanceMutex_, &activateEvent_}) {
    if (*handle != nullptr) CloseHandle(*handle);
    *handle = nullptr;
  }
}

void InstanceLock::WakeRunningInstance(const std::wstring& applicationId) {
  // Set even when no window is found: one that has not drawn its first frame
  // comes forward when it does.
  SetEvent(activateEvent_);
  const std::wstring windowClass = applicationId + L".MainWindow";
  HWND window = FindWindowW(windowClass.c_str(), nullptr);
  if (window == nullptr) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  AllowSetForegroundWindow(process);
  PostMessageW(window, ActivationMessageId(), 0, 0);
}

}  // namespace voma
