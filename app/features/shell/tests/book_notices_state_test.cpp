// The shell's notices read from a real state: each removed book is shown and
// wiped in turn, and the created-book feedback comes only after all of them.
#include <QElapsedTimer>

#include "features/shell/book_notices.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {

// Shows no window, but shares the test program's GUI application.
class NoticesFromStateTest : public RealWindowFixture<StateFixture> {
 protected:
  std::vector<std::function<void()>> frameWork;
  std::vector<std::string> dialogs;
  std::function<void(bool)> openDialog;
  std::vector<std::string> successes;
  std::unique_ptr<BookNotices> notices;

  void mount(AppState& s) {
    BookNoticeHooks hooks;
    readNoticesFromState(hooks, s);
    hooks.afterFrame = [this](std::function<void()> work) { frameWork.push_back(std::move(work)); };
    hooks.showDialog = [this](const RemovedBookNotice& notice, std::function<void(bool)> answer) {
      ASSERT_FALSE(openDialog) << "two dialogs at once";
      dialogs.push_back(notice.name);
      openDialog = std::move(answer);
    };
    hooks.showSuccess = [this](const BookFeedback& feedback) { successes.push_back(feedback.bookName); };
    hooks.rebuild = [this] { notices->schedule(); };
    notices = std::make_unique<BookNotices>(std::move(hooks));
  }

  void frame() {
    notices->schedule();
    for (auto& work : std::exchange(frameWork, {})) work();
  }

  // Presses "OK" and lets the wipe run to its end: the book gone and its removal
  // finished.
  void pressOk(AppState& s, const Pending& removal) {
    const std::size_t before = s.books.size();
    std::exchange(openDialog, nullptr)(true);
    QElapsedTimer timer;
    timer.start();
    while ((s.books.size() == before || !removal.isDone()) && timer.elapsed() < 5000) {
      QCoreApplication::processEvents();
    }
  }

  std::string idOf(AppState& s, const std::string& name) {
    for (const Book& book : s.books) {
      if (book.name == name) return book.id;
    }
    return {};
  }
};

TEST_F(NoticesFromStateTest, RemovedBooksOneAtATimeThenTheFeedback) {
  AppState& s = loadState();
  for (const char* name : {"One", "Two", "Three"}) runToEnd(s.catalog().addBook(NewBookOptions{.name = name, .baseCurrency = "EUR"}));
  Pending first = Pending::start([&]() -> QCoro::Task<> { co_await s.catalog().deleteBookHere(idOf(s, "One")); });
  Pending second = Pending::start([&]() -> QCoro::Task<> { co_await s.catalog().deleteBookHere(idOf(s, "Two")); });
  mount(s);

  frame();
  frame();
  EXPECT_EQ(dialogs, std::vector<std::string>{"One"});
  EXPECT_TRUE(successes.empty());
  pressOk(s, first);
  EXPECT_TRUE(first.isDone());
  EXPECT_FALSE(second.isDone());
  frame();
  EXPECT_EQ(dialogs, (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(successes.empty()) << "feedback waits for every removal";
  pressOk(s, second);
  EXPECT_TRUE(second.isDone());
  frame();
  EXPECT_EQ(successes, (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(s.books.size(), 1u);
  EXPECT_EQ(s.catalog().removalSerial(), 2);
}

}  // namespace
}  // namespace voma::tests
