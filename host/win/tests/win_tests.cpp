// The Windows parts of the host, run as one Windows program (under Wine on the
// build machine). Each check prints what failed; the exit code is the number of
// failed checks.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com_apartment.h"
#include "drop_inbox.h"
#include "hardware_key_provider.h"
#include "hardware_key_status.h"
#include "host_arguments.h"
#include "host_console.h"
#include "instance_lock.h"
#include "title_bar_theme.h"
#include "window_front.h"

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

// A plain top-level window of the test's own class, hidden until shown.
HWND testWindow() {
  static const wchar_t* const kClass = L"VOMA.Test.Window";
  static bool registered = false;
  if (!registered) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    registered = RegisterClassW(&windowClass) != 0;
  }
  return CreateWindowExW(0, kClass, L"VOMA test", WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// A minimised window is restored; a hidden one is shown.
void bringingToFrontRestoresAndShows() {
  HWND window = testWindow();
  CHECK(window != nullptr);
  if (window == nullptr) return;
  CHECK(!IsWindowVisible(window));
  voma::BringWindowToFront(window);
  CHECK(IsWindowVisible(window));
  ShowWindow(window, SW_MINIMIZE);
  CHECK(IsIconic(window));
  voma::BringWindowToFront(window);
  CHECK(!IsIconic(window));
  CHECK(IsWindowVisible(window));
  voma::BringWindowToFront(nullptr);  // no window: nothing happens
  DestroyWindow(window);
}

// The app mode is read from the user's registry; a missing value leaves the
// title bar alone.
void titleBarFollowsTheAppMode() {
  const wchar_t* const key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  DWORD saved = 0;
  DWORD size = sizeof(saved);
  const bool hadValue =
      RegGetValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &saved, &size) ==
      ERROR_SUCCESS;
  for (const DWORD light : {DWORD{0}, DWORD{1}}) {
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light)) ==
          ERROR_SUCCESS);
    CHECK(voma::AppsUseDarkMode() == std::optional<bool>(light == 0));
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
  CHECK(!voma::AppsUseDarkMode().has_value());
  HWND window = testWindow();
  voma::ApplyTitleBarTheme(window);  // unreadable mode: nothing to do, and no crash
  if (window != nullptr) DestroyWindow(window);
  if (hadValue) RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &saved, sizeof(saved));
}

// The key provider is linked into this program so that it keeps building. Only
// under Wine, whose key storage has no TPM behind it, are keys asked for: on a
// real machine a seal would make a key and ask the user.
void keyStorageThatCannotMakeTheKeySealsNothing() {
  const auto provider = voma::platformHardwareKeyProvider();
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    std::printf("skipped: key storage is only tried under Wine\n");
    return;
  }
  const auto sealed = provider->seal({1, 2, 3});
  CHECK(sealed.status == "unavailable" && sealed.bytes.empty());
  const auto opened = provider->open({1, 2, 3});
  CHECK(opened.status != "ok" && opened.bytes.empty());
}

void argumentsReachTheApplicationAsUtf8() {
  struct Row {
    const wchar_t* commandLine;
    std::vector<std::string> arguments;
  };
  const Row rows[] = {
      {L"voma.exe", {}},
      {L"\"C:\\Program Files\\VOMA\\voma.exe\"  ", {}},
      {L"voma.exe a \"b c\" \u8d26 --purge-local-data", {"a", "b c", "\xe8\xb4\xa6", "--purge-local-data"}},
      {L"voma.exe \"\" last", {"", "last"}},
      // An unpaired surrogate keeps its place as an empty text.
      {L"voma.exe x \xd800 \xdc00y z", {"x", "", "", "z"}},
  };
  for (const Row& row : rows) {
    const auto arguments = voma::ArgumentsOf(row.commandLine);
    if (arguments != row.arguments) std::printf("  command line %ls\n", row.commandLine);
    CHECK(arguments == row.arguments);
  }
  CHECK(voma::WideToUtf8(nullptr).empty());
  CHECK(voma::WideToUtf8(L"\U0001F4B0") == "\xf0\x9f\x92\xb0");  // a valid pair
}

std::optional<APTTYPE> apartmentType() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (CoGetApartmentType(&type, &qualifier) != S_OK) return std::nullopt;
  return type;
}

// The UI thread's apartment is single-threaded and left again at the end; a
// thread already in another kind cannot have one.
void comApartmentForTheUiThread() {
  std::thread([] {
    {
      voma::ComApartment apartment;
      CHECK(apartment.ok());
      CHECK(apartmentType() == APTTYPE_STA || apartmentType() == APTTYPE_MAINSTA);
    }
    CHECK(!apartmentType().has_value());
  }).join();
  std::thread([] {
    CHECK(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
      voma::ComApartment apartment;
      CHECK(!apartment.ok());
    }
    CHECK(apartmentType() == APTTYPE_MTA);
    CoUninitialize();
  }).join();
}

std::wstring thisProgram() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Starts this program again with the argument, without a console of its own and
// with output set to the given handle (null: none), and returns its exit code.
DWORD runChild(const wchar_t* argument, HANDLE output) {
  std::wstring commandLine = L"\"" + thisProgram() + L"\" " + argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 0xFFFF;
  }
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 0xFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The text on the console screen this process is attached to.
std::wstring consoleText() {
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return {};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    text.resize(static_cast<size_t>(info.dwSize.X) * info.dwSize.Y);
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
  }
  CloseHandle(screen);
  return text;
}

// What a child started by the console tests does: it writes its mode to its
// standard output (as the Windows handle; the C stream only when it was handed
// one) and, with a console of its own, says whether the output shows there.
int consoleChild(const std::string& mode) {
  const bool redirected = mode == "--redirected";
  if (mode == "--own") {
    voma::OpenDebugConsole();
  } else {
    voma::AttachHostConsole();
  }
  const std::string line = "voma-console-marker" + mode + "\n";
  if (redirected) {
    std::printf("%s", line.c_str());
    std::fflush(stdout);
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      !WriteFile(GetStdHandle(STD_ERROR_HANDLE), "voma-console-error\n", 19, &written, nullptr)) {
    return 2;
  }
  if (mode != "--own") return 0;
  const std::wstring text = consoleText();
  return text.find(L"voma-console-marker--own") != std::wstring::npos ? 0 : 1;
}

// Started from a console, the output goes to that console; output that was
// redirected stays redirected; a console of its own shows the output.
void outputFindsTheConsole() {
  FreeConsole();
  if (!AllocConsole()) {
    std::printf("skipped: no console can be made here\n");
    return;
  }
  CHECK(runChild(L"--console-child --attach", nullptr) == 0);
  const std::wstring text = consoleText();
  CHECK(text.find(L"voma-console-marker--attach") != std::wstring::npos);
  CHECK(text.find(L"voma-console-error") != std::wstring::npos);

  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring logPath = std::wstring(temp) + L"voma-console-" + std::to_wstring(GetCurrentProcessId()) + L".log";
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
  CHECK(log != INVALID_HANDLE_VALUE);
  if (log != INVALID_HANDLE_VALUE) {
    CHECK(runChild(L"--console-child --redirected", log) == 0);
    CloseHandle(log);
    std::ifstream in{std::filesystem::path(logPath)};
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CHECK(written == "voma-console-marker--redirected\n");
    CHECK(consoleText().find(L"--redirected") == std::wstring::npos);
    DeleteFileW(logPath.c_str());
  }
  FreeConsole();

  CHECK(runChild(L"--console-child --own", nullptr) == 0);
}

// The program's resources, read back from a file built with them.
void programResourcesReadBack() {
  const std::wstring path = std::filesystem::path(thisProgram()).replace_filename(L"voma_resources.exe").wstring();
  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  CHECK(!info.empty() && GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  if (info.empty()) return;
  const auto text = [&info](const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(value));
  };
  const std::wstring version = std::filesystem::path(VOMA_EXPECTED_VERSION).wstring();
  CHECK(text(L"FileVersion") == version);
  CHECK(text(L"ProductVersion") == version);
  CHECK(text(L"ProductName") == L"VOMA");
  CHECK(text(L"FileDescription") == L"VOMA");
  CHECK(text(L"InternalName") == L"voma");
  CHECK(text(L"OriginalFilename") == L"voma.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr);
  if (fixed != nullptr) {
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"+" +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    CHECK(numbers == version);
    CHECK(fixed->dwFileType == VFT_APP);
  }

  // The icon group: six images, one of which Windows can load at window size.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  CHECK(module != nullptr);
  if (module != nullptr) {
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(group != nullptr);
    const auto* header = group != nullptr ? static_cast<const WORD*>(LockResource(LoadResource(module, group))) : nullptr;
    CHECK(header != nullptr && header[1] == 1 && header[2] == 6);  // reserved, type icon, count
    HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, 0);
    CHECK(icon != nullptr);
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
    FreeLibrary(module);
  }

  // The manifest, as Windows reads it.
  ACTCTXW request{};
  request.cbSize = sizeof(request);
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  CHECK(context != INVALID_HANDLE_VALUE);
  if (context == INVALID_HANDLE_VALUE) return;
  wchar_t awareness[64] = {};
  SIZE_T written = 0;
  CHECK(QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
                             awareness, 64, &written));
  CHECK(std::wstring(awareness) == L"PerMonitorV2");
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  CHECK(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof(runLevel),
                     nullptr));
  CHECK(runLevel.RunLevel == ACTCTX_RUN_LEVEL_AS_INVOKER);
  // The layout of Windows 10 on, which this compiler's headers predate.
  struct CompatibilityElement {
    GUID id;
    DWORD type;
    ULONGLONG maxVersionTested;
  };
  struct {
    DWORD count;
    CompatibilityElement elements[4];
  } systems{};
  CHECK(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, &systems, sizeof(systems),
                     nullptr));
  const GUID windows10{0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
  CHECK(systems.count == 1 && IsEqualGUID(systems.elements[0].id, windows10) &&
        systems.elements[0].type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS);
  ReleaseActCtx(context);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--console-child") == 0) return consoleChild(argv[2]);
  laterStartsFindTheLockAndWakeTheHolder();
  objectsBelongToThisUserAlone();
  aSquattedNameIsRefused();
  statusWordsOfTheKeyStorage();
  inboxCopiesListsAndDeletes();
  bringingToFrontRestoresAndShows();
  titleBarFollowsTheAppMode();
  keyStorageThatCannotMakeTheKeySealsNothing();
  argumentsReachTheApplicationAsUtf8();
  comApartmentForTheUiThread();
  programResourcesReadBack();
  outputFindsTheConsole();
  std::printf(failures == 0 ? "voma win tests: all passed\n" : "voma win tests: %d failed\n", failures);
  return failures;
}
