/*
 * Reads the user's app mode from the registry and passes it to DWM as a window attribute, keeping
 * no state between calls.
 */
#include "title_bar_theme.h"

#include <dwmapi.h>

namespace voma {
namespace {

// Older SDK headers lack the name; the value is fixed by Windows.
constexpr DWORD kUseImmersiveDarkMode = 20;

}  // namespace

std::optional<bool> AppsUseDarkMode() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                    L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  if (read != ERROR_SUCCESS) return std::nullopt;
  // The value records light mode, so 0 gives true and any other number false.
  return light == 0;
}

void ApplyTitleBarTheme(HWND window) {
  const std::optional<bool> dark = AppsUseDarkMode();
  // Tests whether the mode was read, not whether it is dark: a read false still goes on to set a
  // light bar.
  if (!dark || window == nullptr) return;
  const BOOL value = *dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &value, sizeof(value));
}

}  // namespace voma
