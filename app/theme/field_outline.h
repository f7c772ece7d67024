#pragma once
// The outline of an input field: the rounded shape's stroke, with a gap in the
// top edge where the floating label sits.
#include <QRectF>
#include <optional>

namespace voma {

struct FieldOutlineInput {
  QRectF rect;
  double borderWidth = 0;
  bool borderNone = false;           // a border side of style none
  std::optional<double> gapStart;    // where the label starts, from the left
  double gapExtent = 0;              // the label's width
  double gapFraction = 0;            // how far the label has floated (0…1)
  double gapPadding = 4;
  bool rightToLeft = false;
};

struct FieldOutline {
  enum class Paint { nothing, whole, withGap } paint;
  // With a gap: the area left out of the stroke.
  QRectF gap;
};

FieldOutline fieldOutline(const FieldOutlineInput& input);

}  // namespace voma
