#pragma once
// The painted face of a book's cover: the accent-coloured tile in the cover's
// outline (rounder on the spine), its picture scaled to cover it or else the
// first character of the book's name, the spine shade and a soft shadow. Drawn
// with a painter so that it looks the same with or without a graphics card.
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace voma {

class CoverTile : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString bookName READ bookName WRITE setBookName NOTIFY changed)
  Q_PROPERTY(QString coverPath READ coverPath WRITE setCoverPath NOTIFY changed)
  // Whether the picture is shown (false: the initial letter).
  Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY changed)
  Q_PROPERTY(QString initial READ initial NOTIFY changed)
  // The tile's width; the item is larger by the shadow's margin all round
  // (`margin` on each side), so that the shadow is not cut off.
  Q_PROPERTY(double tileWidth READ tileWidth WRITE setTileWidth NOTIFY changed)
  Q_PROPERTY(double margin READ margin NOTIFY changed)

 public:
  explicit CoverTile(QQuickItem* parent = nullptr);
  QString bookName() const { return bookName_; }
  void setBookName(const QString& name);
  QString coverPath() const { return coverPath_; }
  void setCoverPath(const QString& path);
  bool showsPicture() const { return !picture_.isNull(); }
  QString initial() const;
  double tileWidth() const { return tileWidth_; }
  void setTileWidth(double width);
  double margin() const { return 0.2 * tileWidth_; }
  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  void reload();

  QString bookName_;
  QString coverPath_;
  QString loadedKey_;
  QImage picture_;
  double tileWidth_ = 36;
};

}  // namespace voma
