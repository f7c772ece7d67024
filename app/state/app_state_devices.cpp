// Binding this device's cloud identity, at start-up and when the app lock opens.
#include "state/app_state.h"
#include "state/devices/cloud_identity.h"

namespace voma {

QCoro::Task<> AppState::bindCloudIdentity_() { return cloudIdentity_->bind(); }

}  // namespace voma
