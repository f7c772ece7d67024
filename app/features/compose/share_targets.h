#pragma once
// The process-wide meeting point of the files handed in from outside and the
// editor that takes them. The open entry sheet registers itself as the compose
// sink (with the book it shows); the intake that stages the files installs its
// hooks: look again at what waits, put items back for later, and release files
// an editor is done with. A sheet unregisters only while it is still the sink, so
// a newer sheet survives an older one's closing.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "features/compose/shared_file.h"

namespace voma {

class ComposeSheet;

struct ShareTargets {
  QPointer<ComposeSheet> composeSink;

  // Hooks of the intake; empty until it is installed.
  std::function<void()> notify;
  // Puts the items back as one batch for the book; throws when there is nowhere to keep them.
  std::function<QCoro::Task<>(std::vector<SharedFile>, std::string bookId)> keepForLater;
  std::function<void(std::vector<std::string> paths)> release;

  static ShareTargets& instance();
  void askAgain() const {
    if (notify) notify();
  }
};

}  // namespace voma
