#pragma once
// What an app bar puts before its title, and how far the title stands from it.
#include <QString>

namespace voma {

// "given" (the page's own control), "close" (the first page of a side panel:
// pressing it closes the panel), "back" (a page with a page below it) or "none".
QString appBarLeading(bool leadingGiven, bool implyLeading, bool canDismiss, bool inPanel);
// −8 beside a leading control, 12 without one.
double appBarTitleSpacing(const QString& leading);

}  // namespace voma
