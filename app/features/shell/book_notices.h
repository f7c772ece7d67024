#pragma once
// Tells the user about removed and created books, one at a time and after the
// frame in which the shell saw them: each removed book gets a blocking dialog that
// is acknowledged before the next; feedback (success notices) waits until no
// removed book is pending, and nothing shows while the app lock holds the window.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/book_feedback.h"

namespace voma {

struct BookNoticeHooks {
  std::function<std::optional<RemovedBookNotice>()> pendingRemoved;
  std::function<bool()> hasFeedback;
  std::function<std::vector<BookFeedback>()> takeFeedback;
  std::function<bool()> lockHolds;  // locked, or the app key marked lost
  std::function<void(std::function<void()>)> afterFrame;
  // Shows the dialog; calls back with true when "OK" closed it.
  std::function<void(const RemovedBookNotice&, std::function<void(bool)>)> showDialog;
  // Wipes the book; calls back when done, with false when it failed.
  std::function<void(const std::string&, std::function<void(bool)>)> acknowledge;
  std::function<void(const BookFeedback&)> showSuccess;
  std::function<void()> rebuild;
};

class AppState;

// Fills the hooks that read the state's notices, tell whether the app lock holds
// and acknowledge a removed book; the shell supplies the frame, dialog and
// success hooks itself.
void readNoticesFromState(BookNoticeHooks& hooks, AppState& state);

// The notice's text in the language of the locale name ("zh…", "ru…", else English).
QString bookNoticeText(BookFeedbackKind kind, const QString& name, const QString& localeName);

class BookNotices {
 public:
  explicit BookNotices(BookNoticeHooks hooks) : hooks_(std::move(hooks)) {}
  // Called on every build of the shell.
  void schedule();
  // The shell went away: scheduled work stops.
  void unmount() { mounted_ = false; }

 private:
  void showRemoved(const RemovedBookNotice& notice);
  void showFeedback();

  BookNoticeHooks hooks_;
  bool mounted_ = true;
  bool removedScheduled_ = false;
  bool feedbackScheduled_ = false;
};

}  // namespace voma
