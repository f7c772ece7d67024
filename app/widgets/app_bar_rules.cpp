/*
 * Picks the leading control by a fixed precedence and derives the title's spacing from the word
 * chosen.
 */
#include "widgets/app_bar_rules.h"

namespace voma {

QString appBarLeading(bool leadingGiven, bool implyLeading, bool canDismiss, bool inPanel) {
  if (leadingGiven) return QStringLiteral("given");
  if (!implyLeading) return QStringLiteral("none");
  // Tested before inPanel, so a deeper page of a panel gets "back" and not "close".
  if (canDismiss) return QStringLiteral("back");
  return inPanel ? QStringLiteral("close") : QStringLiteral("none");
}

double appBarTitleSpacing(const QString& leading) { return leading == QStringLiteral("none") ? 12 : -8; }

}  // namespace voma
