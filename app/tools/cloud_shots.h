#pragma once
// The saved-cloud and invite screens for the shots program, over the sample
// book: the clouds list (empty and with clouds), the add form with its error and
// the pin question, the scan page connecting, connected and failed, the share
// page with and without a creation token, the invite scan page with its manual
// dialog and its refusal, the invite confirm page and the add-device page.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class CloudScreen {
  listEmpty,
  list,
  add,
  addError,
  pinQuestion,
  createToken,
  createTokenMissing,
  scan,
  connecting,
  connected,
  connectFailed,
  share,
  shareJoinOnly,
  inviteScan,
  inviteManual,
  inviteNotCard,
  inviteConfirm,
  addDevice,
};

std::function<void(QQuickView&)> cloudScreen(std::function<AppState*()> sampleState, CloudScreen screen);

}  // namespace voma::shots
