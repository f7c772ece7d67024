/*
 * Compares the window width against the breakpoint and builds page insets whose sides stay at 12.
 */
#include "theme/layout_rules.h"

namespace voma {

bool isWideLayout(double windowWidth) { return windowWidth >= 840; }

PageInsets pageOnly(double top, double bottom) { return {12, top, 12, bottom}; }

}  // namespace voma
