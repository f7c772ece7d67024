#pragma once
// What the unlock page does: it asks the system for verification by itself once
// after it appears and once per return to the foreground, and on its "Unlock"
// button. A cancelled verification pauses the asking by itself for the life of
// the page; only the button asks after that. Two returns in quick succession
// lead to one verification: a later request overtakes an earlier one.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQuickWindow>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "domain/platform/hardware_auth.h"



namespace voma {

struct UnlockCalls {
  std::function<QCoro::Task<HardwareAuth>()> unlock;
  std::function<bool()> inFront;
  // Runs the action once the current frame and the following one have been drawn.
  std::function<void(std::function<void()>)> afterFrames;
};

class AppUnlockFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // The last status's word ("ok", "cancel", "blocked" …), empty before the first.
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

 public:
  explicit AppUnlockFlow(QObject* parent = nullptr);
  // Tests replace the state's calls.
  void setCalls(UnlockCalls calls) { calls_ = std::move(calls); }

  bool busy() const { return busy_; }
  bool paused() const { return paused_; }
  QString status() const;
  QQuickWindow* window() const { return window_; }
  void setWindow(QQuickWindow* window);

  Q_INVOKABLE void scheduleAsk();
  Q_INVOKABLE void unlock();

 signals:
  void changed();
  void windowChanged();

 private:
  void ask();
  UnlockCalls defaultCalls();

  UnlockCalls calls_;
  QPointer<QQuickWindow> window_;
  bool busy_ = false;
  bool paused_ = false;
  bool sawLifecycle_ = false;
  int asks_ = 0;
  std::optional<HardwareAuth> last_;
};

}  // namespace voma
