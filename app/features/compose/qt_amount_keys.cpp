/*
 * Translates a Qt key press into the event the amount keys work with. Digits are settled first,
 * and the other keys go through a table in which the keypad modifier picks between the main and
 * the numpad code.
 */
#include "features/compose/qt_amount_keys.h"

#include <Qt>

namespace voma {
namespace {

AmountKeyCode codeOf(int key, bool keypad) {
  switch (key) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
      // On the keypad, period and comma both act as the decimal key; on the main keys only the
      // period does, and a comma counts as other.
      return keypad ? AmountKeyCode::numpadDecimal : (key == Qt::Key_Period ? AmountKeyCode::period : AmountKeyCode::other);
    case Qt::Key_Plus:
      return keypad ? AmountKeyCode::numpadAdd : AmountKeyCode::plus;
    case Qt::Key_Minus:
      return keypad ? AmountKeyCode::numpadSubtract : AmountKeyCode::minus;
    case Qt::Key_Asterisk:
      return keypad ? AmountKeyCode::numpadMultiply : AmountKeyCode::asterisk;
    case Qt::Key_Slash:
      return keypad ? AmountKeyCode::numpadDivide : AmountKeyCode::slash;
    case Qt::Key_Backspace:
      return AmountKeyCode::backspace;
    case Qt::Key_Return:
      // Qt has separate codes for the main Return and the keypad Enter, so the modifier is not
      // consulted.
      return AmountKeyCode::enter;
    case Qt::Key_Enter:
      return AmountKeyCode::numpadEnter;
    case Qt::Key_Equal:
      return AmountKeyCode::equal;
    default:
      return AmountKeyCode::other;
  }
}

}  // namespace

AmountKeyEvent amountKeyEventOf(int qtKey, const QString& text, int modifiers, bool autoRepeat) {
  const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  AmountKeyEvent event;
  event.phase = autoRepeat ? KeyPhase::repeat : KeyPhase::down;
  event.shift = (modifiers & Qt::ShiftModifier) != 0;
  event.text = text.toStdString();
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
    event.code = keypad ? AmountKeyCode::numpadDigit : AmountKeyCode::digit;
    // Qt numbers the digit keys in a row, so Key_7 minus Key_0 gives 7 and the label "7".
    event.digit = qtKey - Qt::Key_0;
    event.label = std::string(1, static_cast<char>('0' + event.digit));
    return event;
  }
  event.code = codeOf(qtKey, keypad);
  // In this range Qt key codes equal ASCII. Space and the special keys such as Backspace fall
  // outside it and keep an empty label.
  if (qtKey > 0x20 && qtKey < 0x7f) event.label = std::string(1, static_cast<char>(qtKey));
  return event;
}

}  // namespace voma
