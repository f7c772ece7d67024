/*
 * Turns a count into the short text of its badge.
 */
#include "widgets/count_badge.h"

namespace voma {

QString countBadgeLabel(int count) {
  if (count < 1) return {};
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

}  // namespace voma
