/*
 * Holds one photo with a zoom and a pan, and lets gestures change those two. Painting and
 * rendering both derive the photo's place from the same hole, scale and pan, so the crop matches
 * the view; the rounded outline is only a mask, and the render takes the hole's whole rectangle.
 * beginGesture has to come before the updates of a gesture, because they build on the values it
 * stores.
 */
#include "widgets/cover_cropper.h"

#include <QPainter>
#include <QPainterPath>
#include <exception>

#include "domain/platform/private_temp.h"
#include "widgets/capped_image.h"
#include "widgets/cover_crop_math.h"
#include "widgets/cover_render.h"

namespace voma {
namespace {

// The cover's outline: rounder on the spine (left) than on the open edge.
QPainterPath coverOutline(const QRectF& hole) {
  // Radii are fractions of the width, so the shape is the same at every size: a hole 200 wide gets
  // 36 at the spine and 10 at the open edge.
  const double spine = 0.18 * hole.width();
  const double edge = 0.05 * hole.width();
  QPainterPath path;
  path.moveTo(hole.left() + spine, hole.top());
  path.lineTo(hole.right() - edge, hole.top());
  path.quadTo(hole.topRight(), QPointF(hole.right(), hole.top() + edge));
  path.lineTo(hole.right(), hole.bottom() - edge);
  path.quadTo(hole.bottomRight(), QPointF(hole.right() - edge, hole.bottom()));
  path.lineTo(hole.left() + spine, hole.bottom());
  path.quadTo(hole.bottomLeft(), QPointF(hole.left(), hole.bottom() - spine));
  path.lineTo(hole.left(), hole.top() + spine);
  path.quadTo(hole.topLeft(), QPointF(hole.left() + spine, hole.top()));
  path.closeSubpath();
  return path;
}

}  // namespace

CoverCropper::CoverCropper(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CoverCropper::setSource(const QString& path) {
  if (source_ == path) return;
  source_ = path;
  emit sourceChanged();
  const std::optional<QImage> image = readCappedImage(path, kCoverDecodeCap);
  // Set before setImage(), whose stateChanged also announces this flag.
  failed_ = !image;
  setImage(image.value_or(QImage()));
}

void CoverCropper::setImage(const QImage& image) {
  image_ = image;
  zoom_ = 1.0;
  pan_ = {};
  emit stateChanged();
  emit viewChanged();
  update();
}

double CoverCropper::shownScale() const {
  const QRectF hole = coverHole(size());
  return coverScale(hole.size(), image_.size()) * zoom_;
}

void CoverCropper::beginGesture(QPointF focal) {
  zoomAtStart_ = zoom_;
  panAtStart_ = pan_;
  focalAtStart_ = focal;
}

void CoverCropper::updateGesture(double scale, QPointF focal) {
  if (image_.isNull()) return;
  // Scales the zoom stored at the start, not the last one, so updates don't compound: 2.0 at the
  // start and a scale of 1.5 give 3.0.
  zoom_ = clampZoom(zoomAtStart_ * scale);
  // Needs the new zoom_ already in place, since shownScale() reads it and the pan's limits depend
  // on that scale.
  pan_ = clampPan(panAtStart_ + (focal - focalAtStart_), image_.size(), coverHole(size()).size(), shownScale());
  emit viewChanged();
  update();
}

QString CoverCropper::commit() {
  if (image_.isNull() || busy_ || width() <= 0 || height() <= 0) return {};
  busy_ = true;
  emit stateChanged();
  const QRectF hole = coverHole(size());
  const double s = shownScale();
  const QRectF shown = imageOnScreen(hole, image_.size(), s, pan_);
  const QImage cover = renderCover(image_, cropSource(hole, shown, image_.size(), s));
  QString folder = outputFolder_;
  if (folder.isEmpty()) {
    // The photo is the user's own: never in the folder every user shares.
    try {
      folder = QString::fromStdString(privateTempDir().string());
    } catch (const std::exception&) {
      return {};
    }
  }
  return writeCoverPng(cover, folder).value_or(QString());
}

void CoverCropper::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  const QRectF hole = coverHole(size());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(imageOnScreen(hole, image_.size(), shownScale(), pan_), image_);
  QPainterPath shade;
  shade.addRect(QRectF(QPointF(0, 0), size()));
  const QPainterPath outline = coverOutline(hole);
  // Subtracting the outline leaves the photo undimmed inside the hole.
  painter->fillPath(shade.subtracted(outline), QColor(0, 0, 0, 0xCC));
  painter->setPen(QPen(Qt::white, 1.5));
  painter->drawPath(outline);
}

}  // namespace voma
