// The input field's outline and its gap under the floating label.
#include <gtest/gtest.h>

#include "theme/field_outline.h"

namespace voma {
namespace {

// A base case with the label fully floated; each test changes one thing on a fresh copy, so no
// change leaks into the next case.
FieldOutlineInput focusedField() {
  FieldOutlineInput input;
  input.rect = QRectF(10, 20, 300, 48);
  input.borderWidth = 1.2;
  input.gapStart = 16;
  input.gapExtent = 40;
  input.gapFraction = 1;
  input.gapPadding = 4;
  return input;
}

// Any one of a zero fraction, an absent start or a zero extent is enough to close the gap; a field
// without a border paints nothing even with the label floated.
TEST(FieldOutline, WholeOutlineUntilTheLabelFloats) {
  FieldOutlineInput input = focusedField();
  input.gapFraction = 0;
  EXPECT_EQ(fieldOutline(input).paint, FieldOutline::Paint::whole);
  input = focusedField();
  input.gapStart.reset();
  EXPECT_EQ(fieldOutline(input).paint, FieldOutline::Paint::whole);
  input = focusedField();
  input.gapExtent = 0;
  EXPECT_EQ(fieldOutline(input).paint, FieldOutline::Paint::whole);
  input = focusedField();
  input.borderNone = true;
  EXPECT_EQ(fieldOutline(input).paint, FieldOutline::Paint::nothing);
}

TEST(FieldOutline, GapUnderTheFloatingLabel) {
  const FieldOutline ltr = fieldOutline(focusedField());
  ASSERT_EQ(ltr.paint, FieldOutline::Paint::withGap);
  // The padding widens the gap on both sides of the label: it runs from 22 to 70.
  EXPECT_DOUBLE_EQ(ltr.gap.left(), 10 + 16 - 4);
  EXPECT_DOUBLE_EQ(ltr.gap.width(), 48);  // (40 + 2 × 4) × 1
  EXPECT_DOUBLE_EQ(ltr.gap.top(), 20 - 1.2);
  EXPECT_DOUBLE_EQ(ltr.gap.bottom(), 30);

  FieldOutlineInput half = focusedField();
  half.gapFraction = 0.5;
  EXPECT_DOUBLE_EQ(fieldOutline(half).gap.width(), 24);

  FieldOutlineInput rtl = focusedField();
  rtl.rightToLeft = true;
  // In right-to-left text the start marks the gap's right end: 10 + 16 + 4 = 30, less the width
  // 48, gives a left edge of −18.
  EXPECT_DOUBLE_EQ(fieldOutline(rtl).gap.left(), 10 + 16 + 4 - 48);
}

}  // namespace
}  // namespace voma
