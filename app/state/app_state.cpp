#include "state/app_state.h"

namespace voma {

QCoro::Task<std::unique_ptr<AppState>> AppState::load() {
  // Nothing is kept yet: the catalog, the vault and the profile join as they are built.
  co_return std::unique_ptr<AppState>(new AppState());
}

}  // namespace voma
