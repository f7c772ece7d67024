#pragma once
#include <QString>

namespace voma {

// A count badge's label: the count below 100, "99+" above, nothing below 1.
QString countBadgeLabel(int count);

}  // namespace voma
