#pragma once
// The process-wide meeting point of the files handed in from outside and the
// editors that take them. An open entry sheet registers itself as the compose
// receiver, an open AI session page as the AI receiver; each withdraws only while
// it is still the registered one, so a newer editor survives an older one's
// closing, and withdrawing asks the intake to look again. The intake installs its
// hooks: look again at what waits, put pieces back for later, and release files
// an editor is done with.
//
// AI entry takes incoming files only where the AI session page has installed how
// it is opened (openAi); until then the intake offers the entry sheet alone.
#include <QCoro/QCoroTask>
#include <functional>
#include <string>
#include <vector>

#include "state/incoming/share_receiver.h"

namespace voma {

struct ShareTargets {
  ShareReceiver* compose = nullptr;
  ShareReceiver* ai = nullptr;
  // Opens the AI session page for the current book; installed by that page.
  std::function<void()> openAi;

  // Hooks of the intake; empty until it is installed.
  std::function<void()> notify;
  // Puts the pieces back as one batch for the book; throws when there is nowhere to keep them.
  std::function<QCoro::Task<>(std::vector<ShareItem>, std::string bookId)> keepForLater;
  std::function<void(std::vector<std::string> paths)> release;

  static ShareTargets& instance();
  bool aiAvailable() const { return static_cast<bool>(openAi); }
  void askAgain() const {
    if (notify) notify();
  }
  // Clears the slot that still holds this receiver, and asks again.
  void withdraw(const ShareReceiver* receiver);
};

}  // namespace voma
