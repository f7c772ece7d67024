#pragma once
// A Qt key press as the amount keys read it: which key, whether it came from the
// numeric keypad, its label and the character it types.
#include <QString>

#include "domain/amounts/amount_keys.h"

namespace voma {

AmountKeyEvent amountKeyEventOf(int qtKey, const QString& text, int modifiers, bool autoRepeat);

}  // namespace voma
