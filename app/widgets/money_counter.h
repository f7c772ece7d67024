#pragma once
// The counting display of an amount: it counts from the value shown so far to a
// new amount while QML runs the eased progress from 0 to 1.
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

namespace voma {

// from + round((to − from) × eased), rounding half away from zero.
int64_t countingValue(int64_t from, int64_t to, double eased);

class MoneyCounter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qint64 target READ target WRITE setTarget NOTIFY targetChanged)
  // The eased progress of the count, driven by the view's animation.
  Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY shownChanged)
  Q_PROPERTY(qint64 shown READ shown NOTIFY shownChanged)
  Q_PROPERTY(qint64 from READ from NOTIFY shownChanged)

 public:
  using QObject::QObject;

  qint64 target() const { return to_; }
  // The first amount counts up from 0 (a zero amount stands still); a different
  // amount later counts on from the value shown at that moment.
  void setTarget(qint64 amount);
  double progress() const { return progress_; }
  void setProgress(double progress);
  qint64 shown() const { return countingValue(from_, to_, progress_); }
  qint64 from() const { return from_; }

  // Called by the view when its animation has run to the end.
  Q_INVOKABLE void finished();

 signals:
  void targetChanged();
  void shownChanged();
  // The view starts its animation from the beginning.
  void restart();

 private:
  bool started_ = false;
  qint64 from_ = 0;
  qint64 to_ = 0;
  double progress_ = 1;
};

}  // namespace voma
