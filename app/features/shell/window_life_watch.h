#pragma once
// The lock gate's eyes on its window: a minimised window counts as paused, a
// hidden one as hidden, a shown one without focus as inactive, the application
// quitting as detached. Each change goes to the state through LockLifecycle;
// nothing happens once the gate is gone.
#include <QObject>
#include <QQuickWindow>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "features/shell/lock_lifecycle.h"



namespace voma {

class WindowLifeWatch : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool away READ away NOTIFY windowChanged)

 public:
  explicit WindowLifeWatch(QObject* parent = nullptr);
  // The calls on the state of the process; tests replace some of them.
  static LockGateCalls stateCalls();
  void setCalls(LockGateCalls calls);

  QQuickWindow* window() const { return window_; }
  void setWindow(QQuickWindow* window);
  bool away() const { return lifecycle_.away(); }
  // The window's present life, read again; a repeat of the last one is dropped.
  void windowStateMoved();
  void change(Lifecycle now);

 signals:
  void windowChanged();

 private:
  LockLifecycle lifecycle_;
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection visibility_;
  QMetaObject::Connection active_;
  QMetaObject::Connection firstFrame_;
  std::optional<Lifecycle> last_;
  LockGateCalls calls_;
};

}  // namespace voma
