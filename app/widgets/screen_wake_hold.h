#pragma once
// A view's own hold on screen wake: while active, the display stays awake.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace voma {

class ScreenWakeHold : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  using QObject::QObject;
  ~ScreenWakeHold() override;

  bool active() const { return active_; }
  void setActive(bool active);

 signals:
  void activeChanged();

 private:
  bool active_ = false;
};

}  // namespace voma
