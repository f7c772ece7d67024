// Qt key presses turned into amount keys, and the amount asked of the user alone.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/compose/amount_picker.h"
#include "features/compose/qt_amount_keys.h"

namespace voma {
namespace {

// Sends one key press through the translation and the handler and tells which callback ran: the
// name given to the first, "confirm" for the second, or "ignored" when neither was called.
std::string keyOf(int key, const char* text, int modifiers = 0, bool repeat = false) {
  std::string got = "ignored";
  handleAmountKey(amountKeyEventOf(key, QString::fromUtf8(text), modifiers, repeat),
                  [&](const std::string& name) { got = name; }, [&] { got = "confirm"; });
  return got;
}

TEST(QtAmountKeys, KeysOfTheKeyboardAndTheKeypad) {
  const int shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
  struct Case {
    int key;
    const char* text;
    int modifiers;
    bool repeat;
    const char* expected;
  };
  // The typed text matters as well as the key code: Key_1 with Shift types "!" and is ignored.
  // Several keys share one name: the asterisk and the multiplication sign both give "*", and the
  // keypad's comma gives the decimal point.
  const Case cases[] = {
      {Qt::Key_7, "7", 0, false, "7"},
      {Qt::Key_7, "7", 0, true, "ignored"},  // a held key types once
      {Qt::Key_5, "5", keypad | shift, false, "5"},
      {Qt::Key_1, "!", shift, false, "ignored"},
      {Qt::Key_Asterisk, "*", shift, false, "*"},
      {Qt::Key_Asterisk, "*", keypad, false, "*"},
      {Qt::Key_multiply, "×", 0, false, "*"},
      {Qt::Key_Slash, "/", keypad, false, "/"},
      {Qt::Key_ParenLeft, "(", shift, false, "paren"},
      {Qt::Key_Period, ".", 0, false, "."},
      {Qt::Key_Comma, ",", keypad, false, "."},
      {Qt::Key_Backspace, "\b", 0, false, "back"},
      {Qt::Key_Return, "\r", 0, false, "confirm"},
      {Qt::Key_Enter, "\r", keypad, false, "confirm"},
      {Qt::Key_Equal, "=", 0, false, "confirm"},
      {Qt::Key_A, "a", 0, false, "ignored"},
  };
  for (const Case& c : cases) EXPECT_EQ(keyOf(c.key, c.text, c.modifiers, c.repeat), c.expected) << c.text;
}

TEST(AmountPicker, ASeededAmountIsReplacedByTheFirstDigitAndContinuedByAnOperator) {
  AmountPicker picker;
  // The seed is in the currency's smallest unit, so 1250 is 12.50 CNY. The shown text keeps both
  // decimals, while the expression drops the trailing zero.
  picker.seed(1250, "CNY");
  EXPECT_EQ(picker.text(), "12.50");
  EXPECT_EQ(picker.input().expr, "12.5");
  picker.pressKey("3");
  EXPECT_EQ(picker.input().expr, "3");
  // Seeded afresh, because the digit above has already replaced the first seed and the operator
  // must meet an untouched one.
  picker.seed(1250, "CNY");
  picker.pressKey("+");
  EXPECT_EQ(picker.input().expr, "12.5+");
}

TEST(AmountPicker, AFormulaIsReducedFirstAndOnlyAnAmountAboveZeroIsChosen) {
  AmountPicker picker;
  QSignalSpy chosen(&picker, &AmountPicker::chosen);
  QSignalSpy notices(&picker, &AmountPicker::notice);
  picker.seed(0, "CNY");
  for (const char* key : {"1", "0", "/", "4"}) picker.pressKey(key);
  // The first submit only works out the formula, 10 / 4 = 2.5, and emits nothing. The second one
  // finds a plain amount and emits it as 250 units.
  picker.submit();
  EXPECT_EQ(picker.text(), "2.50");
  EXPECT_FALSE(picker.hasFormula());
  EXPECT_EQ(chosen.count(), 0);
  picker.submit();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toLongLong(), 250);

  // With nothing entered, submit gives a notice. The spy keeps its earlier signals, so the notice
  // of the failed paste is at index 1.
  picker.clear();
  picker.submit();
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices.at(0).at(0).toString(), "Enter an amount");
  picker.paste("abc");
  EXPECT_EQ(notices.at(1).at(0).toString(), "Can't read this amount");
}

TEST(AmountPicker, BitcoinTakesEightFractionDigits) {
  AmountPicker picker;
  QSignalSpy chosen(&picker, &AmountPicker::chosen);
  picker.seed(0, "BTC");
  // Eleven keys are pressed, but the last one would be a ninth decimal. What remains is
  // 0.12345678, or 12345678 units at eight decimals, and being no formula it is chosen by the
  // first submit.
  for (const char* key : {"0", ".", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) picker.pressKey(key);
  picker.submit();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.at(0).at(0).toLongLong(), 12345678) << "the ninth digit is refused";
}

}  // namespace
}  // namespace voma
