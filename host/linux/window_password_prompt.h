#pragma once
// The password prompt the program shows itself: a small modal window over the
// program's window with the user's name, a password field, "Verify" and
// "Cancel". It shows nothing of the user's books. Asked from the key worker, it
// shows on the UI thread and hands the typed password back; when the program
// ends while it waits, the answer is a cancel, so the worker can be joined.
#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "password_prompt.h"

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace voma {

class PromptWindow;

class WindowPasswordPrompt : public PasswordPrompt {
 public:
  // Made on the UI thread.
  WindowPasswordPrompt();
  ~WindowPasswordPrompt() override;

  std::optional<TypedPassword> ask(const std::string& userName, bool afterWrongPassword) override;

  // Between the worker and the window.
  struct Exchange {
    std::mutex mutex;
    std::condition_variable answered;
    bool waiting = false;
    bool closed = false;  // the program is ending: every ask is a cancel
    std::optional<TypedPassword> password;
    void answer(std::optional<TypedPassword> typed);
    void close();
  };

 private:
  std::shared_ptr<Exchange> exchange_ = std::make_shared<Exchange>();
  PromptWindow* window_;  // lives on the UI thread
};

// The window itself; its objects are named for tests: "passwordPrompt",
// "userName", "password", "wrongPassword", "verify", "cancel".
class PromptWindow : public QObject {
  Q_OBJECT

 public:
  explicit PromptWindow(std::shared_ptr<WindowPasswordPrompt::Exchange> exchange);
  ~PromptWindow() override;

  void show(const QString& userName, bool afterWrongPassword);

 private slots:
  void verifyClicked_();
  void cancelClicked_();

 private:
  void finish_(bool verified);
  bool build_();

  std::shared_ptr<WindowPasswordPrompt::Exchange> exchange_;
  std::unique_ptr<QQmlEngine> engine_;
  QPointer<QQuickWindow> window_;
};

}  // namespace voma
