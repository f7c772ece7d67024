#pragma once
// The geometry of fitting a photo into the cover shape: the hole the cover is cut
// from, the scale at which the photo just covers it, how far the photo may move,
// and which of its pixels end up in the cover.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace voma {

inline constexpr double kCoverAspect = 1.32;     // height over width of every cover
inline constexpr int kCoverDecodeCap = 2048;     // longer side a photo is worked on at
inline constexpr QSize kCoverOutput{800, 1056};  // pixels of every rendered cover
inline constexpr double kCoverMinZoom = 1.0;
inline constexpr double kCoverMaxZoom = 5.0;

// The size a picture is decoded at: as it is, or with its longer side brought
// down to the cap (the other side following the aspect ratio, at least 1).
QSize cappedSize(QSize size, int cap);

// The hole in a crop area: 28 px from the sides (or from top and bottom when the
// area is too low), in the cover's proportion, centred.
QRectF coverHole(QSizeF area);

// The scale at which the image just covers the hole.
double coverScale(QSizeF hole, QSizeF image);

double clampZoom(double zoom);

// The pan limited so that the image, shown at scale s, still covers the hole.
QPointF clampPan(QPointF pan, QSizeF image, QSizeF hole, double s);

// Where the image lies in the area: its centre at the hole's centre plus the pan.
QRectF imageOnScreen(const QRectF& hole, QSizeF image, double s, QPointF pan);

// The image pixels that fall in the hole, each edge limited to the image.
QRectF cropSource(const QRectF& hole, const QRectF& imageRect, QSizeF image, double s);

}  // namespace voma
