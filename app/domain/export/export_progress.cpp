/*
 * Turns finished units of work into values for a progress bar, holding back steps too small to
 * matter.
 */
#include "domain/export/export_progress.h"

#include <algorithm>

namespace voma {

std::int64_t exportFileWeight(const TxFile& file) { return file.size >= 1 ? file.size : 8388608; }

ExportProgress::ExportProgress(std::int64_t rows, const std::vector<TxFile>& files) : total_(kExportRowUnits * rows) {
  for (const TxFile& file : files) total_ += exportFileWeight(file);
}

std::optional<double> ExportProgress::step(std::int64_t units) {
  done_ += units;
  // With a total of 0 this is true at once, so the division below never sees 0.
  const bool complete = done_ >= total_;
  const double reached =
      complete ? kExportCollectedShare
               : kExportCollectedShare * static_cast<double>(done_) / static_cast<double>(total_);
  if (!complete && reached - shown_ < 0.005) return std::nullopt;
  shown_ = reached;
  return reached;
}

// The clamp at 0.99 limits the bar to 0.7 + 0.297 = 0.997.
double exportBuildingProgress(double p) { return kExportCollectedShare + 0.3 * std::clamp(p, 0.0, 0.99); }

}  // namespace voma
