#pragma once
// The slices of the report's pies: categories of at least a tenth of the pie stand
// alone, the rest share one "Other" slice at the end.
#include <QString>
#include <cstdint>
#include <vector>

#include "domain/figures/dashboard.h"

namespace voma {

inline constexpr std::int64_t kUncategorizedSliceColor = 0xff8a847c;
inline constexpr std::int64_t kOtherSliceColor = 0xffb7a99a;

// Drops slices of 0 or below; the empty key (entries without category) takes the
// given name.
std::vector<CategorySlice> reportSlices(const std::vector<CategorySlice>& rank, const QString& uncategorizedName,
                                        const QString& otherName);

// "12.5": the slice's share of the pie with one decimal; "0.0" for an empty pie.
QString slicePercentText(std::int64_t slice, std::int64_t pieTotal);

}  // namespace voma
