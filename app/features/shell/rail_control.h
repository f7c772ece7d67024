#pragma once
// The side rail's open and close sequence: an opening rail first grows and shows
// its labels when the growth ends; a closing rail drops its labels at once and
// shrinks 220 ms later. A toggle during that wait cancels the pending shrink.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace voma {

class RailControl : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool wantedOpen READ wantedOpen NOTIFY changed)
  Q_PROPERTY(bool widthOpen READ widthOpen NOTIFY changed)
  Q_PROPERTY(bool labelsShown READ labelsShown NOTIFY changed)

 public:
  static constexpr int kShrinkDelayMs = 220;
  explicit RailControl(QObject* parent = nullptr) : QObject(parent) {}

  bool wantedOpen() const { return wantedOpen_; }
  bool widthOpen() const { return widthOpen_; }
  bool labelsShown() const { return labelsShown_; }

  Q_INVOKABLE void toggle();
  // The width animation reached its end.
  Q_INVOKABLE void widthAnimationEnded();

 signals:
  void changed();

 private:
  void sync();

  bool wantedOpen_ = true;
  bool widthOpen_ = true;
  bool labelsShown_ = true;
  int generation_ = 0;
};

}  // namespace voma
