#pragma once
// The crop area of the cover crop page: the picked photo (decoded at most 2048
// pixels a side) under a darkened frame with a cover-shaped hole, moved by drag
// and zoomed by pinch so that it always covers the hole, and rendered on request
// to an 800 × 1056 PNG in this user's private temporary folder.
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace voma {

class CoverCropper : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(double zoom READ zoom NOTIFY viewChanged)
  Q_PROPERTY(QPointF pan READ pan NOTIFY viewChanged)
  Q_PROPERTY(QSize imageSize READ imageSize NOTIFY stateChanged)

 public:
  explicit CoverCropper(QQuickItem* parent = nullptr);

  QString source() const { return source_; }
  void setSource(const QString& path);
  bool loaded() const { return !image_.isNull(); }
  bool failed() const { return failed_; }
  bool busy() const { return busy_; }
  double zoom() const { return zoom_; }
  QPointF pan() const { return pan_; }
  QSize imageSize() const { return image_.size(); }

  // One gesture moves and zooms: its start, and each update with the scale and
  // focal point the gesture reports.
  Q_INVOKABLE void beginGesture(QPointF focal);
  Q_INVOKABLE void updateGesture(double scale, QPointF focal);
  // Renders the chosen part (once: the cropper stays busy) and returns the PNG's
  // path, or an empty text when nothing could be rendered or written.
  Q_INVOKABLE QString commit();

  // The folder the rendered cover goes to; the private temporary folder unless set.
  void setOutputFolder(const QString& folder) { outputFolder_ = folder; }
  void setImage(const QImage& image);

  void paint(QPainter* painter) override;

 signals:
  void sourceChanged();
  void stateChanged();
  void viewChanged();

 private:
  double shownScale() const;

  QString source_;
  QString outputFolder_;
  QImage image_;
  bool failed_ = false;
  bool busy_ = false;
  double zoom_ = 1.0;
  QPointF pan_;
  double zoomAtStart_ = 1.0;
  QPointF panAtStart_;
  QPointF focalAtStart_;
};

}  // namespace voma
