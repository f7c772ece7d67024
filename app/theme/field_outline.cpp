/*
 * Chooses between no stroke, a whole one and one interrupted for the label.
 */
#include "theme/field_outline.h"

namespace voma {

FieldOutline fieldOutline(const FieldOutlineInput& input) {
  if (input.borderNone) return {FieldOutline::Paint::nothing, {}};
  if (!input.gapStart || input.gapExtent <= 0 || input.gapFraction <= 0) return {FieldOutline::Paint::whole, {}};
  // Extent 60, padding 4 and fraction 0.5 give 34; with gapStart 12, left to right, the gap begins
  // 8 from the rectangle's left.
  const double width = (input.gapExtent + 2 * input.gapPadding) * input.gapFraction;
  const double left = input.rightToLeft ? input.rect.left() + *input.gapStart + input.gapPadding - width
                                        : input.rect.left() + *input.gapStart - input.gapPadding;
  const double top = input.rect.top() - input.borderWidth;
  const double bottom = input.rect.top() + 10;
  return {FieldOutline::Paint::withGap, QRectF(left, top, width, bottom - top)};
}

}  // namespace voma
