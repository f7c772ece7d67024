#include "host_console.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace voma {
namespace {

// Whether the stream was handed a file, a pipe or a console at start, as when the
// output is redirected; such a stream is kept.
bool handedOver(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points the C stream and the process's standard handle at the console. A
// stream that has a descriptor that leads nowhere gets the console under that
// descriptor; one without a descriptor (a windowed program's, in some runtimes)
// is reopened on the console.
void pointAtConsole(std::FILE* stream, DWORD standardHandle) {
  std::fflush(stream);
  const int descriptor = _fileno(stream);
  if (descriptor < 0) {
    std::freopen("CONOUT$", "w", stream);
    return;
  }
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
  if (opened < 0) {
    CloseHandle(console);
    return;
  }
  if (_dup2(opened, descriptor) == 0) {
    SetStdHandle(standardHandle, reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
  }
  _close(opened);
}

void pointAtConsole(bool keepOutput, bool keepError) {
  if (!keepOutput) pointAtConsole(stdout, STD_OUTPUT_HANDLE);
  if (!keepError) pointAtConsole(stderr, STD_ERROR_HANDLE);
  // The C++ streams write through the C ones again.
  std::ios::sync_with_stdio(true);
}

}  // namespace

void AttachHostConsole() {
  const bool output = handedOver(STD_OUTPUT_HANDLE);
  const bool error = handedOver(STD_ERROR_HANDLE);
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    pointAtConsole(output, error);
    return;
  }
  if (IsDebuggerPresent()) OpenDebugConsole();
}

void OpenDebugConsole() {
  if (AllocConsole()) pointAtConsole(false, false);
}

}  // namespace voma
