// Removed-book dialogs one at a time, feedback only after them, nothing while locked.
#include <gtest/gtest.h>

#include <deque>

#include "features/shell/book_notices.h"

namespace voma {
namespace {

// A state with queued notices, a frame that runs the after-frame work, and a
// dialog the test answers.
struct Fake {
  std::deque<RemovedBookNotice> removed;
  std::vector<BookFeedback> feedback;
  bool locked = false;
  bool ackFails = false;
  std::vector<std::function<void()>> frameWork;
  std::vector<std::string> dialogs;  // book ids shown, in order
  std::function<void(bool)> openDialog;
  std::vector<std::string> successes;
  // Declared after the members its hooks use, so those are built first. The hooks capture this, so
  // a Fake must stay where it was created.
  BookNotices notices{hooks()};

  // The hooks are given by position: their order has to follow the fields of BookNoticeHooks.
  BookNoticeHooks hooks() {
    return {
        [this]() -> std::optional<RemovedBookNotice> {
          if (removed.empty()) return std::nullopt;
          // Only looks at the front; the notice stays queued until it is acknowledged.
          return removed.front();
        },
        [this] { return !feedback.empty(); },
        [this] { return std::exchange(feedback, {}); },
        [this] { return locked; },
        [this](std::function<void()> work) { frameWork.push_back(std::move(work)); },
        [this](const RemovedBookNotice& notice, std::function<void(bool)> answer) {
          // Fails the test if a second dialog is requested before pressOk has answered the first.
          ASSERT_FALSE(openDialog) << "two dialogs at once";
          dialogs.push_back(notice.bookId);
          openDialog = std::move(answer);
        },
        [this](const std::string& id, std::function<void(bool)> done) {
          // With ackFails set the notice stays at the front and done receives false, as if the
          // wipe had not worked.
          if (!ackFails && removed.front().bookId == id) removed.pop_front();
          done(!ackFails);
        },
        [this](const BookFeedback& f) { successes.push_back(f.bookName); },
        [this] { notices.schedule(); },  // a rebuild runs the shell's build again
    };
  }
  // The shell builds, then the frame ends.
  void frame() {
    notices.schedule();
    // The list is emptied before its work runs, so work queued meanwhile waits for the next frame
    // and cannot disturb the loop.
    auto work = std::exchange(frameWork, {});
    for (auto& w : work) w();
  }
  // openDialog is cleared before the answer is called, so an answer that leads straight to another
  // dialog does not trip the check for two at once.
  void pressOk() { std::exchange(openDialog, nullptr)(true); }
};

TEST(BookNotices, RemovedBooksOneAtATimeThenFeedback) {
  Fake f;
  f.removed = {{"b1", BookFeedbackKind::deleted, "One"}, {"b2", BookFeedbackKind::left, "Two"}};
  f.feedback = {{BookFeedbackKind::created, "New"}};
  f.frame();
  // A second frame with the dialog still open must not show "b1" again or move on to "b2".
  f.frame();
  EXPECT_EQ(f.dialogs, (std::vector<std::string>{"b1"}));
  EXPECT_TRUE(f.successes.empty());
  f.pressOk();
  f.frame();
  EXPECT_EQ(f.dialogs, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_TRUE(f.successes.empty()) << "feedback waits for every removal";
  f.pressOk();
  f.frame();
  EXPECT_EQ(f.successes, (std::vector<std::string>{"New"}));
}

TEST(BookNotices, NothingWhileLockedAndTheDialogAfterUnlock) {
  Fake f;
  f.locked = true;
  f.removed = {{"b1", BookFeedbackKind::deleted, "One"}};
  // The frame runs while locked and the notice must survive it, since the frame after unlocking
  // has to show it.
  f.frame();
  EXPECT_TRUE(f.dialogs.empty());
  f.locked = false;
  f.frame();
  EXPECT_EQ(f.dialogs, (std::vector<std::string>{"b1"}));
}

TEST(BookNotices, AFailedAcknowledgementOffersTheSameNoticeAgain) {
  Fake f;
  f.ackFails = true;
  f.removed = {{"b1", BookFeedbackKind::deleted, "One"}};
  f.frame();
  f.pressOk();
  f.frame();
  // The first OK is refused, "b1" remains queued, and the next frame asks again, hence the same id
  // twice.
  EXPECT_EQ(f.dialogs, (std::vector<std::string>{"b1", "b1"}));
}

TEST(BookNotices, SeveralCreatedBooksGetOneNoticeEachInOrder) {
  Fake f;
  f.feedback = {{BookFeedbackKind::created, "A"}, {BookFeedbackKind::created, "B"}};
  f.frame();
  // The first frame took "A" and "B" out of the list, so only "C" is new here; a notice told twice
  // would show up in the result.
  f.feedback = {{BookFeedbackKind::created, "C"}};
  f.frame();
  EXPECT_EQ(f.successes, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(BookNotices, TextsPerKindAndLanguage) {
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::deleted, "Trip", "en"), "Your book “Trip” has been deleted.");
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::left, "Trip", "ru_RU"), "Вы вышли из книги «Trip».");
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::created, "旅行", "zh"), "账本「旅行」创建成功");
  // Taken off the book by its owner is not the same as leaving it.
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::removed, "Trip", "en"), "You were removed from “Trip”.");
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::removed, "Trip", "ru"), "Вас удалили из книги «Trip».");
  EXPECT_EQ(bookNoticeText(BookFeedbackKind::removed, "旅行", "zh"), "您已被移出「旅行」。");
}

}  // namespace
}  // namespace voma
