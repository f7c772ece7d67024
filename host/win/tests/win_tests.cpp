// The Windows parts of the host, run as one Windows program (under Wine on the
// build machine). Each check prints what failed; the exit code is the number of
// failed checks.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "drop_inbox.h"
#include "hardware_key_status.h"
#include "instance_lock.h"

namespace {

int failures = 0;

void check(bool ok, const char* what, int line) {
  if (ok) return;
  ++failures;
  std::printf("FAILED line %d: %s\n", line, what);
}
#define CHECK(condition) check((condition), #condition, __LINE__)

using voma::InstanceLock;

// A name of its own for each run, so that runs never meet.
std::wstring testApplicationId() { return L"VOMA.Test." + std::to_wstring(GetCurrentProcessId()); }

void laterStartsFindTheLockAndWakeTheHolder() {
  const std::wstring id = testApplicationId();
  InstanceLock first(id, true);
  CHECK(first.status() == InstanceLock::kHolder);
  CHECK(first.activateEvent() != nullptr);
  {
    InstanceLock quiet(id, false);
    CHECK(quiet.status() == InstanceLock::kOther);
  }
  CHECK(WaitForSingleObject(first.activateEvent(), 0) == WAIT_TIMEOUT);  // a purge wakes nothing
  {
    InstanceLock second(id, true);
    CHECK(second.status() == InstanceLock::kOther);
  }
  CHECK(WaitForSingleObject(first.activateEvent(), 0) == WAIT_OBJECT_0);  // set without a window
  CHECK(WaitForSingleObject(first.activateEvent(), 0) == WAIT_TIMEOUT);   // and reset by that wait
  first.Release();
  CHECK(first.activateEvent() == nullptr);
  InstanceLock again(id, true);
  CHECK(again.status() == InstanceLock::kHolder);
}

// The objects grant this user alone, who owns them.
void objectsBelongToThisUserAlone() {
  const std::wstring id = testApplicationId() + L".Acl";
  InstanceLock lock(id, false);
  CHECK(lock.status() == InstanceLock::kHolder);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  CHECK(GetSecurityInfo(lock.activateEvent(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &owner, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS);
  if (descriptor == nullptr) return;
  LPWSTR ownerText = nullptr;
  CHECK(owner != nullptr && ConvertSidToStringSidW(owner, &ownerText));
  CHECK(ownerText != nullptr && voma::CurrentUserSid() == ownerText);
  CHECK(dacl != nullptr && dacl->AceCount == 1);
  void* ace = nullptr;
  if (dacl != nullptr && GetAce(dacl, 0, &ace)) {
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    CHECK(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE);
    CHECK(EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), owner));
  }
  if (ownerText != nullptr) LocalFree(ownerText);
  LocalFree(descriptor);
}

// A mutex of the lock's name made by someone else is no running instance of
// ours: the lock fails rather than trusting it.
void aSquattedNameIsRefused() {
  const std::wstring id = testApplicationId() + L".Squat";
  const std::wstring name = L"Global\\" + id + L".Instance." + voma::CurrentUserSid();
  PSECURITY_DESCRIPTOR foreign = nullptr;
  // Owned by Everyone, open to everyone.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;;GA;;;WD)", SDDL_REVISION_1, &foreign,
                                                             nullptr)) {
    CHECK(!"no foreign descriptor");
    return;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), foreign, FALSE};
  HANDLE squatter = CreateMutexW(&attributes, FALSE, name.c_str());
  LocalFree(foreign);
  if (squatter == nullptr) {
    std::printf("skipped: this system does not let a process give its object another owner\n");
    return;
  }
  InstanceLock lock(id, true);
  CHECK(lock.status() == InstanceLock::kFailed);
  CloseHandle(squatter);
}

void statusWordsOfTheKeyStorage() {
  using voma::KeyOperation;
  CHECK(voma::hardwareKeyStatusWord(0x80090030, KeyOperation::open) == "unavailable");
  CHECK(voma::hardwareKeyStatusWord(0x8009802F, KeyOperation::open) == "lockout");
  CHECK(voma::hardwareKeyStatusWord(0x80090005, KeyOperation::open) == "invalidated");
  CHECK(voma::hardwareKeyStatusWord(ERROR_CANCELLED, KeyOperation::seal) == "cancel");
}

// The inbox on a Windows file system: copies, names, and deletion of a copy of
// a read-only file.
void inboxCopiesListsAndDeletes() {
  namespace fs = std::filesystem;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const fs::path root = fs::path(temp) / (L"voma-win-test-" + std::to_wstring(GetCurrentProcessId()));
  fs::create_directories(root / L"sources");
  const fs::path readOnly = root / L"sources" / L"b.jpg";
  std::ofstream(root / L"sources" / L"a.pdf") << "a";
  std::ofstream(readOnly) << "b";
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  std::ofstream(root / L"sources" / L"\u8d26.txt") << "c";
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  {
    voma::DropInbox inbox(root / L"VOMA" / L"incoming-native", [done] { SetEvent(done); });
    inbox.queueDrop({root / L"sources" / L"a.pdf", readOnly, root / L"sources" / L"\u8d26.txt", root / L"sources"});
    CHECK(WaitForSingleObject(done, 30000) == WAIT_OBJECT_0);
    CHECK(inbox.takeError());  // the folder
    const auto waiting = inbox.list();
    CHECK(waiting.size() == 3);
    int endings = 0;
    for (const auto& path : waiting) {
      const std::wstring name = path.filename().wstring();
      endings += name.ends_with(L"-1-a.pdf") + name.ends_with(L"-2-b.jpg") + name.ends_with(L"-3-\u8d26.txt");
    }
    CHECK(endings == 3);
    // Spelled with forward slashes, as an application may send it back.
    std::vector<fs::path> acknowledged;
    for (const auto& path : waiting) acknowledged.push_back(fs::path(path.generic_wstring()));
    acknowledged.push_back(root / L"sources" / L"a.pdf");
    CHECK(inbox.acknowledge(acknowledged));
    CHECK(inbox.list().empty());
    CHECK(fs::exists(root / L"sources" / L"a.pdf"));
  }
  CloseHandle(done);
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace

int main() {
  laterStartsFindTheLockAndWakeTheHolder();
  objectsBelongToThisUserAlone();
  aSquattedNameIsRefused();
  statusWordsOfTheKeyStorage();
  inboxCopiesListsAndDeletes();
  std::printf(failures == 0 ? "voma win tests: all passed\n" : "voma win tests: %d failed\n", failures);
  return failures;
}
