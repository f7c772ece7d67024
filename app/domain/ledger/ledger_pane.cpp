/*
 * Converts between the pane's share of the page and its width in pixels, holding both minimums.
 */
#include "domain/ledger/ledger_pane.h"

#include <algorithm>

namespace voma {

double paneWidthFor(double bodyWidth, double fraction) {
  // Below this width the clamp's bounds would cross, which std::clamp does not allow.
  if (bodyWidth - kListMinWidth <= kPaneMinWidth) return kPaneMinWidth;
  return std::clamp(fraction * bodyWidth, kPaneMinWidth, bodyWidth - kListMinWidth);
}

std::optional<double> draggedFraction(double bodyWidth, double fraction, double dx) {
  if (bodyWidth - kListMinWidth <= kPaneMinWidth) return std::nullopt;
  const double width = std::clamp(paneWidthFor(bodyWidth, fraction) - dx, kPaneMinWidth, bodyWidth - kListMinWidth);
  return width / bodyWidth;
}

}  // namespace voma
