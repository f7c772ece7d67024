/*
 * Counts from one amount to another, deriving the shown value from the two ends and the progress.
 */
#include "widgets/money_counter.h"

#include <cmath>
#include <limits>

namespace voma {

int64_t countingValue(int64_t from, int64_t to, double eased) {
  // Widened before subtracting, so distant amounts can't overflow: from 100 to 201 at 0.5, the
  // step 50.5 rounds to 51.
  const long double step = std::round((static_cast<long double>(to) - from) * eased);  // half away from zero
  const long double value = from + step;
  if (value >= static_cast<long double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
  if (value <= static_cast<long double>(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

void MoneyCounter::setTarget(qint64 amount) {
  if (started_ && amount == to_) return;
  // Read before to_ and progress_ change, because shown() depends on both.
  from_ = started_ ? shown() : 0;
  to_ = amount;
  started_ = true;
  progress_ = 0;
  emit targetChanged();
  emit shownChanged();
  if (from_ != to_) {
    emit restart();
  } else {
    progress_ = 1;
  }
}

void MoneyCounter::setProgress(double progress) {
  if (progress_ == progress) return;
  progress_ = progress;
  emit shownChanged();
}

void MoneyCounter::finished() {
  progress_ = 1;
  from_ = to_;
  emit shownChanged();
}

}  // namespace voma
