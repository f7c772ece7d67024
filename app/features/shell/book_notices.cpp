/*
 * Decides which book notice may show next and words it. A shell build runs schedule(), which puts
 * the work off until after the frame; when a removed book has been dealt with, a rebuild leads
 * back to schedule() for the next notice. The two scheduled flags keep repeated builds from
 * queueing the same work twice, so each path must clear its flag when it ends. All contact with
 * the state and the window goes through the hooks.
 */
#include "features/shell/book_notices.h"

#include <QPointer>

#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"
#include "domain/records/book_feedback.h"

namespace voma {

QString bookNoticeText(BookFeedbackKind kind, const QString& name, const QString& localeName) {
  const bool zh = localeName.startsWith(QLatin1String("zh"));
  const bool ru = localeName.startsWith(QLatin1String("ru"));
  switch (kind) {
    case BookFeedbackKind::created:
      if (zh) return QStringLiteral("账本「%1」创建成功").arg(name);
      if (ru) return QStringLiteral("Книга «%1» создана").arg(name);
      return QStringLiteral("Book “%1” created").arg(name);
    case BookFeedbackKind::deleted:
      if (zh) return QStringLiteral("您的账本「%1」已删除！").arg(name);
      if (ru) return QStringLiteral("Ваша книга «%1» удалена.").arg(name);
      return QStringLiteral("Your book “%1” has been deleted.").arg(name);
    case BookFeedbackKind::removed:
      if (zh) return QStringLiteral("您已被移出「%1」。").arg(name);
      if (ru) return QStringLiteral("Вас удалили из книги «%1».").arg(name);
      return QStringLiteral("You were removed from “%1”.").arg(name);
    // Leaves the switch for the text below it, so the function still returns a text for a kind
    // without a case of its own.
    case BookFeedbackKind::left:
      break;
  }
  if (zh) return QStringLiteral("您已退出「%1」！").arg(name);
  if (ru) return QStringLiteral("Вы вышли из книги «%1».").arg(name);
  return QStringLiteral("You’ve left “%1”.").arg(name);
}

void BookNotices::schedule() {
  const std::optional<RemovedBookNotice> removed = hooks_.pendingRemoved();
  if (removed) {
    // Returning with the flag unset while the lock holds lets a later build offer the notice
    // again. Feedback is not reached either, so it stays untaken in the meantime.
    if (removedScheduled_ || hooks_.lockHolds()) return;
    removedScheduled_ = true;
    // The notice is copied into the callback because the local optional is gone by the time the
    // frame has ended.
    hooks_.afterFrame([this, notice = *removed] {
      if (!mounted_) {
        removedScheduled_ = false;
        return;
      }
      showRemoved(notice);
    });
    return;
  }
  if (!hooks_.hasFeedback() || feedbackScheduled_) return;
  feedbackScheduled_ = true;
  hooks_.afterFrame([this] { showFeedback(); });
}

void BookNotices::showRemoved(const RemovedBookNotice& notice) {
  // Whatever the outcome, the mark is cleared and the shell rebuilt so that the
  // next pending notice (or this one again, after a failure) is offered.
  auto finish = [this](bool) {
    removedScheduled_ = false;
    if (mounted_) hooks_.rebuild();
  };
  // A dialog closed without "OK" and a failed wipe end alike: finish ignores its argument, clears
  // the flag and rebuilds if still mounted.
  hooks_.showDialog(notice, [this, notice, finish](bool ok) {
    if (ok && mounted_) {
      hooks_.acknowledge(notice.bookId, finish);
    } else {
      finish(false);
    }
  });
}

void BookNotices::showFeedback() {
  if (!mounted_) {
    feedbackScheduled_ = false;
    return;
  }
  for (const BookFeedback& feedback : hooks_.takeFeedback()) {
    // Checked before each notice, since the shell may go away while an earlier one is being shown.
    if (!mounted_) break;
    hooks_.showSuccess(feedback);
  }
  feedbackScheduled_ = false;
  // Feedback that arrived during the loop could not be scheduled while the flag was set, so a
  // rebuild gives it its turn.
  if (mounted_ && hooks_.hasFeedback()) hooks_.rebuild();
}

void readNoticesFromState(BookNoticeHooks& hooks, AppState& state) {
  // The hooks may outlive the state. The pointer turns null when the state is destroyed, and the
  // reading hooks then report nothing pending and no lock.
  QPointer<AppState> source(&state);
  hooks.pendingRemoved = [source]() -> std::optional<RemovedBookNotice> {
    return source ? source->catalog().pendingRemovedBook() : std::nullopt;
  };
  hooks.hasFeedback = [source] { return source && source->catalog().hasBookFeedback(); };
  hooks.takeFeedback = [source] { return source ? source->catalog().takeBookFeedback() : std::vector<BookFeedback>{}; };
  hooks.lockHolds = [source] { return source && (source->isLocked() || source->appLock().keyLost); };
  hooks.acknowledge = [source](const std::string& bookId, std::function<void(bool)> done) {
    Pending::start([source, bookId, done = std::move(done)]() -> QCoro::Task<> {
      // Turns true only once the wipe has finished. A missing state or a caught exception leaves
      // it false, and done still runs, so the caller can clear its flag.
      bool wiped = false;
      if (source) {
        try {
          co_await source->catalog().acknowledgeRemovedBook(bookId);
          wiped = true;
        } catch (const std::exception&) {
          // The state has reported what was left behind; the notice is gone.
        }
      }
      done(wiped);
    });
  };
}

}  // namespace voma
