#pragma once
// Bringing the host window forward when a later start asks for it. Plain Win32.
#include <windows.h>

namespace voma {

// Restores a minimised window, else shows it, then asks for the foreground.
// Windows may refuse the foreground to a process the user is not working in;
// the taskbar button then flashes three times instead.
void BringWindowToFront(HWND window);

}  // namespace voma
