#pragma once
// The side pane of a wide ledger: its width from the share of the page it takes,
// never below 370 px, always leaving the list 450 px.
#include <optional>

namespace voma {

inline constexpr double kPaneMinWidth = 370;
inline constexpr double kListMinWidth = 450;
inline constexpr double kPaneDefaultFraction = 0.35;

double paneWidthFor(double bodyWidth, double fraction);
// The share after dragging the handle by dx (to the right narrows the pane);
// none when the body is too narrow to resize anything.
std::optional<double> draggedFraction(double bodyWidth, double fraction, double dx);

}  // namespace voma
