#pragma once
// What a test reads from a grabbed window's pixels.
#include <QImage>
#include <algorithm>

namespace voma::tests {

// The mean grey of the window's rows above `bottom`: a page dimmed behind a sheet
// reads darker there than before the sheet opened.
inline double meanGreyAbove(const QImage& window, int bottom) {
  const int rows = std::clamp(bottom, 1, window.height());
  double sum = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < window.width(); ++x) sum += qGray(window.pixel(x, y));
  }
  return sum / (static_cast<double>(rows) * window.width());
}

}  // namespace voma::tests
