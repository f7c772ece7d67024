/*
 * Holds the geometry of cropping a picture to a cover: the hole in the view, the smallest scale
 * that fills it, the limits of zoom and pan, and the part of the picture lying under the hole. The
 * scale s is screen units per picture pixel throughout, and cropSource divides by it, so it must
 * not be zero.
 */
#include "widgets/cover_crop_math.h"

#include <algorithm>
#include <cmath>

namespace voma {

QSize cappedSize(QSize size, int cap) {
  if (size.width() <= cap && size.height() <= cap) return size;
  if (size.width() >= size.height()) {
    const int other = static_cast<int>(std::lround(double(size.height()) * cap / size.width()));
    // With a cap of 1000, 4000 × 3000 becomes 1000 × 750; for 5000 × 2 the height rounds to 0 and
    // is raised to 1, so the size is never empty.
    return {cap, std::max(1, other)};
  }
  const int other = static_cast<int>(std::lround(double(size.width()) * cap / size.height()));
  return {std::max(1, other), cap};
}

QRectF coverHole(QSizeF area) {
  double width = area.width() - 56;
  double height = kCoverAspect * width;
  // The width leads with 28 to spare on each side; if the height then does not fit, it leads
  // instead and the width follows.
  if (height > area.height() - 56) {
    height = area.height() - 56;
    width = height / kCoverAspect;
  }
  return {(area.width() - width) / 2, (area.height() - height) / 2, width, height};
}

double coverScale(QSizeF hole, QSizeF image) {
  if (image.width() <= 0 || image.height() <= 0) return 1;
  return std::max(hole.width() / image.width(), hole.height() / image.height());
}

double clampZoom(double zoom) { return std::clamp(zoom, kCoverMinZoom, kCoverMaxZoom); }

QPointF clampPan(QPointF pan, QSizeF image, QSizeF hole, double s) {
  // A picture 1200 wide at scale 0.5 covers 600, so over a hole of 400 it may move 100 either way.
  // One narrower than the hole gets a limit of 0 and stays centred.
  const double limitX = std::max(0.0, (image.width() * s - hole.width()) / 2);
  const double limitY = std::max(0.0, (image.height() * s - hole.height()) / 2);
  return {std::clamp(pan.x(), -limitX, limitX), std::clamp(pan.y(), -limitY, limitY)};
}

QRectF imageOnScreen(const QRectF& hole, QSizeF image, double s, QPointF pan) {
  const QSizeF shown = image * s;
  const QPointF centre = hole.center() + pan;
  return {centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, shown.width(), shown.height()};
}

QRectF cropSource(const QRectF& hole, const QRectF& imageRect, QSizeF image, double s) {
  const double left = std::clamp((hole.left() - imageRect.left()) / s, 0.0, image.width());
  const double top = std::clamp((hole.top() - imageRect.top()) / s, 0.0, image.height());
  // Bounded below by left, so the result never has a negative width.
  const double right = std::clamp(left + hole.width() / s, left, image.width());
  const double bottom = std::clamp(top + hole.height() / s, top, image.height());
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace voma
