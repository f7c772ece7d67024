#pragma once
// The update host at the root of the screens: it checks the feed at start, every
// hour, and on returning to the foreground an hour or more after the last check
// began; it downloads a newer release at once and asks the frame to open the
// update page by itself, once per release version in a run, only in the
// foreground and only when no other page lies over the main screen.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "domain/common/lifetime.h"
#include "state/update/windows_updater.h"

namespace voma {

class UpdateHost : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(voma::WindowsUpdater* updater READ updater WRITE setUpdater NOTIFY updaterChanged)
  // Set by the frame: the main screen is on top (no page or panel over it, not locked).
  Q_PROPERTY(bool mainOnTop READ mainOnTop WRITE setMainOnTop NOTIFY mainOnTopChanged)
  // The page the host opened is on screen; the frame clears it when the page closes.
  Q_PROPERTY(bool promptOpen READ promptOpen WRITE setPromptOpen NOTIFY promptOpenChanged)

 public:
  static constexpr std::chrono::milliseconds kCheckEvery{3'600'000};

  explicit UpdateHost(QObject* parent = nullptr);
  ~UpdateHost() override;

  WindowsUpdater* updater() const { return updater_; }
  void setUpdater(WindowsUpdater* updater);
  bool mainOnTop() const { return mainOnTop_; }
  void setMainOnTop(bool onTop);
  bool promptOpen() const { return promptOpen_; }
  void setPromptOpen(bool open);
  bool foreground() const { return foreground_; }

  // Starts the checks and follows the application's lifecycle.
  Q_INVOKABLE void start();
  void lifecycleChanged(Qt::ApplicationState state);
  void schedulePrompt();
  QCoro::Task<> checkAndDownload();

 signals:
  void updaterChanged();
  void mainOnTopChanged();
  void promptOpenChanged();
  // The frame opens the update page over the main screen, with this updater.
  void openPage();

 private:
  void promptNow();
  bool wantsPrompt() const;

  QPointer<WindowsUpdater> updater_;
  QTimer timer_;
  bool started_ = false;
  bool mainOnTop_ = true;
  bool promptOpen_ = false;
  bool promptScheduled_ = false;
  bool foreground_ = true;
  Lifetime lifetime_;
};

}  // namespace voma
