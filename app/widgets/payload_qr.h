#pragma once
// A text drawn as a QR code (device cards, cloud tickets): square, of the item's
// width; nothing for an empty text.
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace voma {

class PayloadQr : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
  Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)

 public:
  explicit PayloadQr(QQuickItem* parent = nullptr);
  QString payload() const { return payload_; }
  void setPayload(const QString& payload);
  double size() const { return size_; }
  void setSize(double size);
  void paint(QPainter* painter) override;

 signals:
  void payloadChanged();
  void sizeChanged();

 private:
  void refit();

  QString payload_;
  double size_ = 180;
  QImage drawn_;
};

}  // namespace voma
