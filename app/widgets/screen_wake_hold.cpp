#include "widgets/screen_wake_hold.h"

#include "widgets/screen_wake.h"

namespace voma {

// The hold's address is only its identity among the owners, so letting go after
// it is gone is safe.
ScreenWakeHold::~ScreenWakeHold() {
  if (active_) setScreenWakeFor(this, false);
}

void ScreenWakeHold::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  setScreenWakeFor(this, active);
  emit activeChanged();
}

}  // namespace voma
