/*
 * Turns a task's done and total counts into a ring position, a percentage and a counter figure,
 * and picks where a rolling digit goes next. The free functions do the arithmetic; the
 * ProgressRules statics take QML's doubles, cut the counts to int64_t and pass them on. Nothing is
 * stored between calls, but known has to come from progressKnown: its total of at least 1 keeps
 * the clamp bounds in order and the division away from zero.
 */
#include "widgets/task_progress.h"

#include <algorithm>
#include <cmath>

namespace voma {

bool progressKnown(bool hasProgress, int64_t total) { return hasProgress && total >= 1; }

double progressTarget(bool known, int64_t done, int64_t total) {
  if (!known) return 0;
  return static_cast<double>(std::clamp<int64_t>(done, 0, total));
}

std::optional<int> progressPercent(bool known, double shown, int64_t total, bool finished) {
  if (!known) return std::nullopt;
  const double count = std::clamp(std::floor(shown), 0.0, static_cast<double>(total));
  const double percent = std::floor(count * 100 / static_cast<double>(total));
  // Rounding down and the cap both hold back the last step: 199.6 of 200 counts as 199, so 99.5
  // becomes 99, and a full 200 of 200 still gives 99 until finished is true.
  return static_cast<int>(std::clamp(percent, 0.0, finished ? 100.0 : 99.0));
}

int64_t progressCounterDone(double shown, int64_t total) {
  return static_cast<int64_t>(std::clamp(std::round(shown), 0.0, static_cast<double>(std::max<int64_t>(total, 0))));
}

double rollTarget(double r, int digit) {
  // Takes the digit within the current turn of ten, then one turn later if that lies behind: at r
  // = 8 digit 2 gives 2, so the roll goes to 12, while digit 8 stays at 8.
  const double target = 10 * std::floor(r / 10) + digit;
  return target < r ? target + 10 : target;
}

bool ProgressRules::known(bool hasProgress, double total) {
  return progressKnown(hasProgress, static_cast<int64_t>(total));
}

double ProgressRules::target(bool known, double done, double total) {
  return progressTarget(known, static_cast<int64_t>(done), static_cast<int64_t>(total));
}

int ProgressRules::percent(bool known, double shown, double total, bool finished) {
  return progressPercent(known, shown, static_cast<int64_t>(total), finished).value_or(-1);
}

double ProgressRules::counterDone(double shown, double total) {
  return static_cast<double>(progressCounterDone(shown, static_cast<int64_t>(total)));
}

double ProgressRules::rollTarget(double r, int digit) { return voma::rollTarget(r, digit); }

}  // namespace voma
