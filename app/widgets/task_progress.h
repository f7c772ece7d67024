#pragma once
// The numbers behind the progress controls: what share of a task shows, and where
// a rolling digit rolls to. A task never shows 100 % before it is finished.
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>

namespace voma {

// Progress is known when there is a (done, total) pair with total ≥ 1.
bool progressKnown(bool hasProgress, int64_t total);
// The value the ring glides to: done limited to 0…total, or 0 when unknown.
double progressTarget(bool known, int64_t done, int64_t total);
// The whole percentage for shown value v: at most 99 until the task is finished.
std::optional<int> progressPercent(bool known, double shown, int64_t total, bool finished);
// The done figure of the counter: round(v) limited to 0…total.
int64_t progressCounterDone(double shown, int64_t total);
// The controller value a rolling digit at value r moves to for a new digit: always
// forward (8 → 9 → 0 → 1), never backwards.
double rollTarget(double r, int digit);

class ProgressRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static bool known(bool hasProgress, double total);
  Q_INVOKABLE static double target(bool known, double done, double total);
  // -1 when there is no percentage.
  Q_INVOKABLE static int percent(bool known, double shown, double total, bool finished);
  Q_INVOKABLE static double counterDone(double shown, double total);
  Q_INVOKABLE static double rollTarget(double r, int digit);
};

}  // namespace voma
