#pragma once
// The one application state object of the process: every screen reads it and calls
// it, and it is the only writer of the preferences, the vault and the network.
#include <QObject>
#include <QCoro/QCoroTask>
#include <memory>

namespace voma {

class AppState : public QObject {
  Q_OBJECT

 public:
  // Builds the state of the process. Start-up awaits it before any page exists;
  // a failure here ends start-up on the error screen.
  static QCoro::Task<std::unique_ptr<AppState>> load();

 signals:
  void changed();

 private:
  AppState() = default;
};

}  // namespace voma
