// The running frame tells removed and created books: one blocking dialog per
// removed book, each wiped on "OK", and the success notices only after them.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

class BookNoticesViewTest : public RealWindowFixture<StateFixture> {
 protected:
  // An empty result also serves as the check that a book is gone.
  static std::string idOf(AppState& s, const std::string& name) {
    for (const Book& book : s.books) {
      if (book.name == name) return book.id;
    }
    return {};
  }
  // Reads the singleton of this view's own engine. Without a stack the list is empty, so an empty
  // list alone does not prove that the stack exists.
  static QStringList noticeTexts(QQmlEngine& engine) {
    auto* stack = engine.singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    QStringList texts;
    if (stack) {
      for (const NoticeItem& item : stack->items()) texts << item.text;
    }
    return texts;
  }
};

TEST_F(BookNoticesViewTest, RemovedBooksAskOneAtATimeThenTheFeedbackShows) {
  AppState& s = loadState();
  for (const char* name : {"One", "Two", "Three"}) runToEnd(s.catalog().addBook(NewBookOptions{.name = name, .baseCurrency = "EUR"}));
  // Fixes the language, because the test compares whole sentences.
  s.profile().localeOverride = "en";
  // Both removals are started but not run to their end: each stays pending until its dialog is
  // answered, so they already wait when the window appears.
  Pending first = Pending::start([&]() -> QCoro::Task<> { co_await s.catalog().deleteBookHere(idOf(s, "One")); });
  Pending second = Pending::start([&]() -> QCoro::Task<> { co_await s.catalog().deleteBookHere(idOf(s, "Two")); });
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));

  auto* dialog = view.rootObject()->findChild<QObject*>("removedBookDialog");
  ASSERT_TRUE(dialog);
  auto dialogText = [&] { return dialog->property("shownText").toString(); };
  // The wipe runs in the vault before the next dialog: waits for that removal to end.
  auto pressOk = [&](const Pending& removal) {
    auto* ok = dialog->property("okButton").value<QObject*>();
    ASSERT_TRUE(ok);
    QMetaObject::invokeMethod(ok, "clicked");
    // The outcome is not checked here; the callers test isDone() themselves after each press. The
    // extra 100 lets the frame catch up with the finished removal.
    settleUntil([&] { return removal.isDone(); });
    settle(100);
  };

  ASSERT_TRUE(dialog->property("visible").toBool());
  EXPECT_EQ(dialogText(), QStringLiteral("Your book “One” has been deleted."));
  EXPECT_TRUE(noticeTexts(*view.engine()).isEmpty()) << "feedback waits for the removals";
  EXPECT_FALSE(first.isDone()) << "the book stays until OK";

  pressOk(first);
  EXPECT_TRUE(first.isDone());
  EXPECT_TRUE(idOf(s, "One").empty());
  // One OK must finish one removal only, even though both were started together.
  EXPECT_FALSE(second.isDone());
  ASSERT_TRUE(settleUntil([&] { return dialog->property("visible").toBool(); })) << "the second removal follows";
  EXPECT_EQ(dialogText(), QStringLiteral("Your book “Two” has been deleted."));
  EXPECT_TRUE(noticeTexts(*view.engine()).isEmpty());

  pressOk(second);
  EXPECT_TRUE(second.isDone());
  EXPECT_TRUE(settleUntil([&] { return !dialog->property("visible").toBool(); }));
  // Three books were added and two removed, leaving "Three".
  EXPECT_EQ(s.books.size(), 1u);
  // The removed books keep their creation notices: all three are told, in the order of creation.
  const QStringList feedback{"Book “One” created", "Book “Two” created", "Book “Three” created"};
  // Waits without asserting, so that on a timeout the comparison below prints the texts actually
  // shown.
  settleUntil([&] { return noticeTexts(*view.engine()) == feedback; });
  EXPECT_EQ(noticeTexts(*view.engine()), feedback);
}

}  // namespace
}  // namespace voma::tests
