#pragma once
// Translates hardware key events into the key names of amount typing ("0"-"9",
// ".", "+", "-", "*", "/", "paren", "back") or the confirm action. The event is
// described without the UI toolkit so that the mapping can be tested on its own;
// the view fills it from the toolkit's key event.
#include <functional>
#include <string>
#include <string_view>

namespace voma {

enum class KeyPhase { down, repeat, up };

// The key pressed, independent of modifiers: Shift+8 of the main row is still
// `digit` with digit 8.
enum class AmountKeyCode {
  other,
  digit,        // a digit key of the main row
  numpadDigit,  // a digit key of the numeric keypad
  period,
  numpadDecimal,
  plus,
  minus,
  asterisk,
  slash,
  numpadAdd,
  numpadSubtract,
  numpadMultiply,
  numpadDivide,
  backspace,
  enter,
  numpadEnter,
  equal,
};

struct AmountKeyEvent {
  KeyPhase phase = KeyPhase::down;
  AmountKeyCode code = AmountKeyCode::other;
  int digit = -1;       // 0 to 9 for digit and numpadDigit
  std::string label;    // the key's label ("+", "(", "7" ...), empty when it has none
  std::string text;     // the character the event types, empty when none
  bool shift = false;
};

enum class KeyHandling { ignored, handled };

// Calls at most one of the two callbacks. Only key-down events count; the
// owner filters Ctrl, Alt and the paste shortcut before calling this.
KeyHandling handleAmountKey(const AmountKeyEvent& event,
                            const std::function<void(const std::string&)>& onKey,
                            const std::function<void()>& onConfirm);

}  // namespace voma
