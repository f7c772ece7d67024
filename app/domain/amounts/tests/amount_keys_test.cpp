#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "domain/amounts/amount_keys.h"

namespace voma {
namespace {

// What one event produced: a key name, "=confirm", or nothing when ignored.
std::optional<std::string> outcome(const AmountKeyEvent& event) {
  std::optional<std::string> seen;
  int calls = 0;
  const auto handling = handleAmountKey(
      event, [&](const std::string& key) { seen = key, ++calls; }, [&] { seen = "=confirm", ++calls; });
  EXPECT_LE(calls, 1);
  EXPECT_EQ(handling == KeyHandling::handled, calls == 1);
  return seen;
}

AmountKeyEvent key(AmountKeyCode code, std::string text = {}, std::string label = {}) {
  AmountKeyEvent event;
  event.code = code;
  event.text = std::move(text);
  event.label = std::move(label);
  return event;
}

AmountKeyEvent digitKey(AmountKeyCode code, int digit, std::string text, bool shift) {
  AmountKeyEvent event = key(code, std::move(text));
  event.digit = digit;
  event.shift = shift;
  return event;
}

TEST(HandleAmountKeyTest, DigitsOfTheMainRowAndTheNumpad) {
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 7, "7", false)), "7");
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::numpadDigit, 3, "3", false)), "3");
  // With Shift held only the numpad counts as digits.
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::numpadDigit, 4, "", true)), "4");
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 1, "!", true)), std::nullopt);
  // Shift+1 on a layout that types an operator character: the character decides.
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 1, "+", true)), "+");
  // Shift+8 of the main row is "*" whatever the layout types, unless that maps itself.
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 8, "*", true)), "*");
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 8, "\u2022", true)), "*");
  EXPECT_EQ(outcome(digitKey(AmountKeyCode::digit, 8, "(", true)), "paren");
  // A key that only says it is labelled with a digit.
  EXPECT_EQ(outcome(key(AmountKeyCode::other, "", "5")), "5");
}

TEST(HandleAmountKeyTest, OnlyKeyDownCounts) {
  for (const KeyPhase phase : {KeyPhase::repeat, KeyPhase::up}) {
    AmountKeyEvent event = digitKey(AmountKeyCode::digit, 2, "2", false);
    event.phase = phase;
    EXPECT_EQ(outcome(event), std::nullopt);
    AmountKeyEvent enter = key(AmountKeyCode::enter);
    enter.phase = phase;
    EXPECT_EQ(outcome(enter), std::nullopt);
  }
}

TEST(HandleAmountKeyTest, OperatorsBackAndConfirm) {
  const struct {
    AmountKeyEvent event;
    const char* result;  // nullptr when ignored
  } cases[] = {
      {key(AmountKeyCode::period, "."), "."},
      {key(AmountKeyCode::numpadDecimal, ","), "."},  // a decimal comma on the numpad
      {key(AmountKeyCode::numpadAdd), "+"},
      {key(AmountKeyCode::other, "", "+"), "+"},
      {key(AmountKeyCode::minus, "_"), "-"},
      {key(AmountKeyCode::numpadSubtract), "-"},
      {key(AmountKeyCode::numpadMultiply), "*"},
      {key(AmountKeyCode::asterisk), "*"},
      {key(AmountKeyCode::other, "\u00D7"), "*"},
      {key(AmountKeyCode::numpadDivide), "/"},
      {key(AmountKeyCode::slash, "?"), "/"},
      {key(AmountKeyCode::other, "\u00F7"), "/"},
      {key(AmountKeyCode::other, "", ")"), "paren"},
      {key(AmountKeyCode::other, "\uFF08"), "paren"},
      {key(AmountKeyCode::backspace), "back"},
      {key(AmountKeyCode::enter, "\r"), "=confirm"},
      {key(AmountKeyCode::numpadEnter), "=confirm"},
      {key(AmountKeyCode::equal, "="), "=confirm"},
      {key(AmountKeyCode::equal, "+"), "+"},  // Shift+= types "+"
      {key(AmountKeyCode::other, "a", "a"), nullptr},
      {key(AmountKeyCode::other), nullptr},
  };
  for (const auto& c : cases) {
    const auto expect = c.result ? std::optional<std::string>(c.result) : std::nullopt;
    EXPECT_EQ(outcome(c.event), expect) << c.event.text << " / " << c.event.label;
  }
}

}  // namespace
}  // namespace voma
