#include "domain/attach/preview_scale.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

TEST(PreviewScaleTest, CoversTheViewportThenTwoAndAHalfMore) {
  const struct {
    PreviewSize picture;
    PreviewSize viewport;
    double expected;
  } rows[] = {
      {{4000, 3000}, {1000, 800}, 800.0 / 704.0 * 2.5},  // fitted to about 938.7 x 704
      {{100, 2000}, {1000, 800}, 1000.0 / (704.0 / 20.0) * 2.5},  // a tall strip may grow much further
      {{1000, 704}, {1000, 800}, 800.0 / 704.0 * 2.5},
      {{0, 0}, {1000, 800}, 2.5},   // not decoded yet
      {{400, 300}, {1000, 96}, 2.5}, // nothing left between the bars
  };
  for (const auto& row : rows) {
    EXPECT_NEAR(previewMaxScale(row.picture, row.viewport, 48, 48), row.expected, 1e-9)
        << row.picture.width << "x" << row.picture.height;
  }
}

}  // namespace
}  // namespace voma
