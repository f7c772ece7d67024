#include "features/compose/compose_frame.h"

#include <algorithm>

namespace voma {

QPointF clampComposeOffset(QPointF offset, double w, double h) {
  const double xLimit = (w + kComposeDialogWidth) / 2 - 120;
  const double yLow = (kComposeDialogHeight - h) / 2 - 24;
  const double yHigh = (h + kComposeDialogHeight) / 2 - 56;
  return {std::clamp(offset.x(), -xLimit, xLimit), std::clamp(offset.y(), yLow, std::max(yLow, yHigh))};
}

}  // namespace voma
