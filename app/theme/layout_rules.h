#pragma once
// Shapes, page spacing and the breakpoint between the wide desktop layout and the
// narrow one.

namespace voma {

// Corner radius of cards, dialogs, panels, buttons, menus, fields and notices.
inline constexpr double kRadiusLarge = 20;
// Corner radius of navigation indicators, chips, small menus, rows and calendar cells.
inline constexpr double kRadiusSmall = 12;

// Wide (side rail, side panels) from 840 logical pixels on; narrow below.
bool isWideLayout(double windowWidth);

struct PageInsets {
  double left = 12;
  double top = 8;
  double right = 12;
  double bottom = 24;
  bool operator==(const PageInsets&) const = default;
};

// The page padding; pages pass their own top or bottom where they need one.
PageInsets pageOnly(double top = 8, double bottom = 24);

}  // namespace voma
