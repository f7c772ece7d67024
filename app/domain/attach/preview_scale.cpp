/*
 * Fits the picture between the insets, then measures how much that fitted size must grow to cover
 * the full viewport.
 */
#include "domain/attach/preview_scale.h"

#include <algorithm>

namespace voma {

double previewMaxScale(PreviewSize picture, PreviewSize viewport, double insetTop, double insetBottom) {
  constexpr double kBase = 2.5;
  const double areaWidth = viewport.width;
  const double areaHeight = viewport.height - insetTop - insetBottom;
  if (picture.width <= 0 || picture.height <= 0 || areaWidth <= 0 || areaHeight <= 0) return kBase;
  const double fit = std::min(areaWidth / picture.width, areaHeight / picture.height);
  const double fittedWidth = picture.width * fit;
  const double fittedHeight = picture.height * fit;
  if (fittedWidth <= 0 || fittedHeight <= 0) return kBase;
  // A 4000x3000 picture in 1000x800 with insets of 48 is fitted to about 938.7x704; covering needs
  // 800/704, about 1.136, so the limit is about 2.84.
  const double cover = std::max(viewport.width / fittedWidth, viewport.height / fittedHeight);
  return std::max(kBase, cover * kBase);
}

}  // namespace voma
