/*
 * Redraws the code into an image whenever the text or size changes, so that painting only puts the
 * finished image into the item's rectangle. An empty text shrinks the implicit size to zero.
 */
#include "widgets/payload_qr.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

#include "widgets/qr_codec.h"

namespace voma {

PayloadQr::PayloadQr(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
  refit();
}

void PayloadQr::setPayload(const QString& payload) {
  if (payload_ == payload) return;
  payload_ = payload;
  refit();
  emit payloadChanged();
}

void PayloadQr::setSize(double size) {
  if (size_ == size) return;
  size_ = size;
  refit();
  emit sizeChanged();
}

void PayloadQr::refit() {
  const double side = payload_.isEmpty() ? 0 : size_;
  setImplicitSize(side, side);
  // Drawn in device pixels: side 180 at ratio 2 gives 360. Without a window the ratio counts as 1.
  const int pixels = static_cast<int>(std::lround(side * (window() ? window()->devicePixelRatio() : 1.0)));
  drawn_ = drawQr(payload_, pixels);
  update();
}

void PayloadQr::paint(QPainter* painter) {
  if (drawn_.isNull()) return;
  painter->drawImage(QRectF(0, 0, width(), height()), drawn_);
}

}  // namespace voma
