/*
 * Paints a book's cover from a cached picture, or from the name's initial when there is none. The
 * setters store a value, signal the change and ask for a repaint; the cover file is read in
 * reload(), not while painting. The item's implicit size follows the tile width, with a margin
 * that leaves room for the shadow.
 */
#include "widgets/cover_tile.h"

#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "theme/voma_fonts.h"
#include "widgets/capped_image.h"
#include "widgets/cover_face.h"

namespace voma {
namespace {

constexpr QRgb kAccent = 0xFFC8924A;
constexpr QRgb kInk = 0xFF1A1408;
// Cover files are 800 × 1056; a tile never needs more than that.
constexpr int kPictureCap = 1056;

QPainterPath outlineOf(const QRectF& r) {
  const double spine = 0.18 * r.width();
  const double edge = 0.05 * r.width();
  QPainterPath path;
  path.moveTo(r.left() + spine, r.top());
  path.lineTo(r.right() - edge, r.top());
  path.quadTo(r.topRight(), QPointF(r.right(), r.top() + edge));
  path.lineTo(r.right(), r.bottom() - edge);
  path.quadTo(r.bottomRight(), QPointF(r.right() - edge, r.bottom()));
  path.lineTo(r.left() + spine, r.bottom());
  path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - spine));
  path.lineTo(r.left(), r.top() + spine);
  path.quadTo(r.topLeft(), QPointF(r.left() + spine, r.top()));
  path.closeSubpath();
  return path;
}

QColor withAlpha(QRgb rgb, double alpha) {
  QColor color(rgb);
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

CoverTile::CoverTile(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // With the default width of 36 the margin is 7.2, so the item asks for 50.4 by 61.92.
  setImplicitSize(tileWidth_ + 2 * margin(), 1.32 * tileWidth_ + 2 * margin());
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CoverTile::setBookName(const QString& name) {
  if (bookName_ == name) return;
  bookName_ = name;
  emit changed();
  update();
}

void CoverTile::setTileWidth(double width) {
  if (tileWidth_ == width) return;
  tileWidth_ = width;
  setImplicitSize(width + 2 * margin(), 1.32 * width + 2 * margin());
  emit changed();
  update();
}

void CoverTile::setCoverPath(const QString& path) {
  // The path is not compared with the old one: setting the same path again lets reload() notice a
  // rewritten file.
  coverPath_ = path;
  reload();
}

QString CoverTile::initial() const { return firstGrapheme(bookName_); }

// The picture is read again only when the file changed (its modification time is
// part of the key), so every tile of a book shows a new cover at its next build.
void CoverTile::reload() {
  const QString key = coverSource(coverPath_);
  // An empty key never counts as unchanged, so a cover file that is gone clears the old picture.
  if (key == loadedKey_ && !key.isEmpty()) return;
  loadedKey_ = key;
  picture_ = key.isEmpty() ? QImage() : readCappedImage(coverPath_, kPictureCap).value_or(QImage());
  emit changed();
  update();
}

void CoverTile::paint(QPainter* painter) {
  const double tw = tileWidth_;
  if (tw <= 0) return;
  const QRectF tile(margin(), margin(), tw, 1.32 * tw);
  const QPainterPath outline = outlineOf(tile);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // A soft shadow: the outline, offset, in a few widening translucent rings.
  for (int ring = 3; ring >= 1; --ring) {
    // The widest ring grows by 0.12 of the width; with the offset it reaches 0.16 to the right and
    // 0.18 downwards, inside the margin of 0.2. Raising these factors needs a larger margin.
    const double grow = 0.04 * tw * ring;
    painter->fillPath(outlineOf(tile.translated(0.04 * tw, 0.06 * tw).adjusted(-grow, -grow, grow, grow)),
                      withAlpha(kInk, 0.18 / 4));
  }
  painter->save();
  // Set after the shadow, which lies partly outside the outline and would be cut off.
  painter->setClipPath(outline);
  painter->fillRect(tile, QColor(kAccent));
  if (!picture_.isNull()) {
    const QSizeF image = picture_.size();
    // The larger ratio covers the tile and the clip removes the excess: a square picture in a 36
    // by 47.52 tile is drawn 47.52 wide and loses 5.76 on each side.
    const double s = std::max(tile.width() / image.width(), tile.height() / image.height());
    const QSizeF shown = image * s;
    painter->drawImage(QRectF(tile.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), picture_);
  } else if (const QString letter = initial(); !letter.isEmpty()) {
    QFont font(VomaFonts::family());
    font.setPixelSize(std::max(1, int(std::lround(0.34 * tw))));
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(QColor(kInk));
    painter->drawText(tile, Qt::AlignCenter, letter);
  }
  QLinearGradient spine(tile.topLeft(), QPointF(tile.left() + 0.22 * tw, tile.top()));
  spine.setColorAt(0, withAlpha(kInk, 0.28));
  spine.setColorAt(1, Qt::transparent);
  painter->fillRect(QRectF(tile.left(), tile.top(), 0.22 * tw, tile.height()), spine);
  painter->restore();
}

}  // namespace voma
