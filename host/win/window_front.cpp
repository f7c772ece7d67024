/*
 * Makes the window visible first, then asks for the foreground, and flashes only on refusal.
 */
#include "window_front.h"

namespace voma {

void BringWindowToFront(HWND window) {
  if (window == nullptr) return;
  // SW_RESTORE would also shrink a maximised window, so only minimised ones get it.
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  if (SetForegroundWindow(window)) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY;
  flash.uCount = 3;
  // Zero selects the default cursor blink rate.
  flash.dwTimeout = 0;
  FlashWindowEx(&flash);
}

}  // namespace voma
