/*
 * Turns ranked category sums into the slices a pie draws, and a share of the pie into text. The
 * work takes two passes, because the tenth is measured against the sum of the positive slices,
 * which is known only once the first pass ends. Slices that stand alone keep their order from the
 * rank, and the shared one comes last.
 */
#include "features/reports/report_slices.h"

#include <cmath>

namespace voma {

std::vector<CategorySlice> reportSlices(const std::vector<CategorySlice>& rank, const QString& uncategorizedName,
                                        const QString& otherName) {
  std::vector<CategorySlice> kept;
  std::int64_t total = 0;
  for (const CategorySlice& each : rank) {
    if (each.cents <= 0) continue;
    CategorySlice slice = each;
    if (slice.id.empty()) {
      slice.name = uncategorizedName.toStdString();
      slice.icon = "other";
      slice.color = kUncategorizedSliceColor;
    }
    total += slice.cents;
    kept.push_back(std::move(slice));
  }
  if (total < 1) return {};
  std::vector<CategorySlice> alone;
  CategorySlice other;
  other.id = "_other";
  other.name = otherName.toStdString();
  other.icon = "other";
  other.color = kOtherSliceColor;
  bool anySmall = false;
  for (CategorySlice& slice : kept) {
    // Multiplied out so the test stays in whole numbers: of a total of 1000, 100 gives 10000
    // against 10000 and stands alone, while 99 gives 9900 and joins the rest.
    if (slice.cents * 100 >= total * 10) {
      alone.push_back(std::move(slice));
    } else {
      anySmall = true;
      other.cents += slice.cents;
      other.count += slice.count;
    }
  }
  if (anySmall) alone.push_back(std::move(other));
  return alone;
}

QString slicePercentText(std::int64_t slice, std::int64_t pieTotal) {
  if (pieTotal == 0) return QStringLiteral("0.0");
  const double percent = static_cast<double>(slice) * 100.0 / static_cast<double>(pieTotal);
  // Rounds halves up in tenths of a percent: 1 of 16 is 6.25, so 62.5 plus 0.5 floors to 63 and
  // reads "6.3".
  const auto tenths = static_cast<std::int64_t>(std::floor(percent * 10.0 + 0.5));
  return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace voma
