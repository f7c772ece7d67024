#pragma once
// The title bar follows the user's Windows app mode, light or dark. Plain Win32.
#include <windows.h>

#include <optional>

namespace voma {

// Whether Windows apps are set to dark mode; nothing when the setting cannot be read.
std::optional<bool> AppsUseDarkMode();

// Makes the window's title bar dark or light as the app mode says; leaves it as
// Windows draws it when the mode cannot be read. Call again when the mode changes
// (WM_SETTINGCHANGE, WM_DWMCOLORIZATIONCOLORCHANGED).
void ApplyTitleBarTheme(HWND window);

}  // namespace voma
