/*
 * Maps one key-down event to an amount key or to confirm. The sources are tried in order: the
 * typed character, then a digit, then the table of codes and labels, and confirm last; the first
 * match wins and ends the search.
 */
#include "domain/amounts/amount_keys.h"

#include <optional>

#include "domain/amounts/amount_input.h"

namespace voma {
namespace {

std::optional<std::string> digitText(int digit) {
  // The default digit -1 gives none, so the search moves on to the table.
  if (digit < 0 || digit > 9) return std::nullopt;
  return std::string(1, static_cast<char>('0' + digit));
}

std::optional<std::string> numpadDigit(const AmountKeyEvent& event) {
  return event.code == AmountKeyCode::numpadDigit ? digitText(event.digit) : std::nullopt;
}

// A Shift+digit of the main row types a symbol, so with Shift only the numpad counts.
std::optional<std::string> amountDigit(const AmountKeyEvent& event) {
  if (event.shift) return numpadDigit(event);
  if (event.code == AmountKeyCode::digit || event.code == AmountKeyCode::numpadDigit) {
    return digitText(event.digit);
  }
  const std::string& label = event.label;
  if (label.size() == 1 && label[0] >= '0' && label[0] <= '9') return label;
  return std::nullopt;
}

std::optional<std::string> tableKey(const AmountKeyEvent& event) {
  const AmountKeyCode code = event.code;
  const std::string& label = event.label;
  if (code == AmountKeyCode::period || code == AmountKeyCode::numpadDecimal) return ".";
  if (label == "+" || code == AmountKeyCode::plus || code == AmountKeyCode::numpadAdd) return "+";
  if (label == "-" || code == AmountKeyCode::minus || code == AmountKeyCode::numpadSubtract) return "-";
  // Reached when the event's text named no operator; amountDigit has already passed over main-row
  // digits with Shift.
  const bool shiftEight = event.shift && code == AmountKeyCode::digit && event.digit == 8;
  if (code == AmountKeyCode::asterisk || code == AmountKeyCode::numpadMultiply || shiftEight) return "*";
  if (label == "/" || code == AmountKeyCode::slash || code == AmountKeyCode::numpadDivide) return "/";
  if (label == "(" || label == ")") return "paren";
  if (code == AmountKeyCode::backspace) return "back";
  return std::nullopt;
}

bool isConfirm(AmountKeyCode code) {
  return code == AmountKeyCode::enter || code == AmountKeyCode::numpadEnter || code == AmountKeyCode::equal;
}

}  // namespace

KeyHandling handleAmountKey(const AmountKeyEvent& event,
                            const std::function<void(const std::string&)>& onKey,
                            const std::function<void()>& onConfirm) {
  // Repeats are ignored as well, so holding a key down enters it once.
  if (event.phase != KeyPhase::down) return KeyHandling::ignored;
  // The typed character outranks the key's position: Shift+8 that types "(" gives "paren", not the
  // "*" of the table.
  auto key = amountKeyFromTyped(event.text);
  if (!key) key = amountDigit(event);
  if (!key) key = tableKey(event);
  if (key) {
    onKey(*key);
    return KeyHandling::handled;
  }
  // Comes after the keys, so an equal key that types "+" enters "+" and does not confirm.
  if (isConfirm(event.code)) {
    onConfirm();
    return KeyHandling::handled;
  }
  return KeyHandling::ignored;
}

}  // namespace voma
