/*
 * Moves width and labels toward the wanted state, one step per call.
 */
#include "features/shell/rail_control.h"

#include <QTimer>

namespace voma {

void RailControl::toggle() {
  wantedOpen_ = !wantedOpen_;
  sync();
  emit changed();
}

void RailControl::sync() {
  const int generation = ++generation_;
  if (wantedOpen_) {
    if (!widthOpen_) {
      widthOpen_ = true;
    } else if (!labelsShown_) {
      // Reopened before the shrink: the width never changed, so the labels return here.
      labelsShown_ = true;
    }
    return;
  }
  if (labelsShown_) {
    labelsShown_ = false;
    QTimer::singleShot(kShrinkDelayMs, this, [this, generation] {
      // After close, open, close, the first timer finds an older generation and leaves the shrink
      // to the second.
      if (generation != generation_ || wantedOpen_) return;
      widthOpen_ = false;
      emit changed();
    });
  } else if (widthOpen_) {
    widthOpen_ = false;
  }
}

void RailControl::widthAnimationEnded() {
  if (wantedOpen_ && widthOpen_ && !labelsShown_) {
    labelsShown_ = true;
    emit changed();
  }
}

}  // namespace voma
