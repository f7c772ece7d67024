#pragma once
// The pages under "Me" for the shots program, over the sample book: app security
// with the lock off and on, the page that turns the lock on (ready, after a
// failed attempt, with the code masked and revealed), the about, licence and
// legal pages, the update page in each state, and the reimbursement payees (none,
// two, the editor).
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class MeScreen {
  securityOff,
  enableReady,
  enableFailed,
  codeMasked,
  codeRevealed,
  about,
  licences,
  legal,
  payeesEmpty,
  payees,
  payeeEdit,
  // The update page, its updater shown in each state.
  updateChecking,
  updateUpToDate,
  updateCheckFailed,
  updateAvailable,
  updateSameVersion,
  updateDownloading,
  updateDownloaded,
  updateDownloadFailed,
  updateInstallFailed,
  updatePreparing,
  // The last two turn the sample state's app lock on.
  securityOn,
  graceDialog,
};

std::function<void(QQuickView&)> meScreen(std::function<AppState*()> sampleState, MeScreen screen);

}  // namespace voma::shots
