#pragma once
// The bar of an export run. Collecting rows and files fills it up to 0.7, weighted
// by bytes (512 units a row, a file's size, 8 MiB for a file of unknown size) so
// that large attachments move it as they take time; building the workbook fills
// the rest, short of the end that only a finished workbook reaches.
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

inline constexpr double kExportCollectedShare = 0.7;
inline constexpr std::int64_t kExportRowUnits = 512;

std::int64_t exportFileWeight(const TxFile& file);

class ExportProgress {
 public:
  ExportProgress(std::int64_t rows, const std::vector<TxFile>& files);

  std::int64_t total() const { return total_; }
  // Counts units done; the bar's new value when it moved by at least 0.005 or the
  // collection is complete (then exactly 0.7), else none and the bar stays.
  std::optional<double> step(std::int64_t units);

 private:
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  double shown_ = 0;
};

// The bar for the workbook builder's own fraction p (0..1): short of the end even
// at p = 1, which only the finished workbook reaches.
double exportBuildingProgress(double p);

}  // namespace voma
