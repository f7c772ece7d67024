// Change notification: holds batch notifications and sync pulses, never the appearance pulse.
#include <stdexcept>

#include "domain/common/white_space.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// Checks how AppState groups its signals: a hold keeps back change and sync signals until the
// outermost hold ends, then sends one of each, while the appearance signal is not held. The later
// tests cover book lookup, stored operation records, singleLine and ledger defaults. Each test
// loads its own state; the notification tests attach Count objects before acting and drive the
// coroutines with runToEnd, so the counts can be compared right afterwards.
class NotifyTest : public StateFixture {};

// Counts how often a signal was emitted.
struct Count {
  template <class Signal>
  Count(AppState& s, Signal signal) {
    // The slot keeps a pointer to this Count, so the object must stay where it is for as long as
    // the state can emit.
    QObject::connect(&s, signal, &s, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

TEST_F(NotifyTest, AHoldDeliversOneNotificationWhenTheOutermostHoldEnds) {
  AppState& s = loadState();
  Count changed(s, &AppState::changed);
  Count synced(s, &AppState::syncStatusChanged);
  Count looks(s, &AppState::appearanceChanged);
  // Starts at -1 so that a body that never ran cannot pass for a count of 0.
  int changesSeenInside = -1;
  runToEnd(s.holdNotify<void>([&]() -> QCoro::Task<> {
    s.notifyListeners();
    co_await s.holdNotify<void>([&]() -> QCoro::Task<> {
      s.notifyListeners();
      s.pingSync();
      s.pingAppearance();
      co_return;
    });
    changesSeenInside = changed.count();
    s.notifyListeners();
  }));
  EXPECT_EQ(changesSeenInside, 0) << "the inner hold must not deliver";
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(synced.count(), 1);
  EXPECT_EQ(s.syncPulse(), 1);
  EXPECT_EQ(looks.count(), 1) << "the appearance pulse is never held";
  s.notifyListeners();
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(NotifyTest, AThrowingActionReleasesTheHoldBeforeItsErrorArrives) {
  AppState& s = loadState();
  Count changed(s, &AppState::changed);
  int changesWhenCaught = -1;
  auto run = [&]() -> QCoro::Task<> {
    try {
      co_await s.holdNotify<int>([&]() -> QCoro::Task<int> {
        s.notifyListeners();
        throw std::runtime_error("boom");
        // Unreachable, but it makes the lambda a coroutine, so the error travels through the task
        // instead of leaving the call directly.
        co_return 1;
      });
    } catch (const std::runtime_error&) {
      changesWhenCaught = changed.count();
    }
  };
  runToEnd(run());
  EXPECT_EQ(changesWhenCaught, 1);
  int value = 0;
  runToEnd([&]() -> QCoro::Task<> { value = co_await s.holdNotify<int>([]() -> QCoro::Task<int> { co_return 7; }); }());
  EXPECT_EQ(value, 7);
  s.notifyListeners();
  EXPECT_EQ(changed.count(), 2) << "the hold count went back to zero";
}

TEST_F(NotifyTest, BooksHistoryAndOneLine) {
  AppState& s = loadState();
  EXPECT_EQ(s.book().id, "book-missing");
  EXPECT_EQ(s.book().name, "Voma");
  EXPECT_EQ(s.bookById("book-missing"), nullptr);
  s.books = {Book::fromJson(Json{{"id", "b1"}}), Book::fromJson(Json{{"id", "b2"}})};
  // An id that matches no book falls back to the first in the list.
  s.currentBookId = "nope";
  EXPECT_EQ(s.book().id, "b1");
  s.currentBookId = "b2";
  EXPECT_EQ(s.book().id, "b2");

  auto op = [](const char* id) { return OpRecord::fromJson(Json{{"id", id}, {"at", 1}}); };
  // keepOps returns true only when a record was added: the repeated r1 and the blank id are
  // dropped, so r1 and r2 remain.
  EXPECT_FALSE(s.keepOps("", {op("r1")}));
  EXPECT_TRUE(s.keepOps("b1", {op("r1"), op("r1"), op("")}));
  EXPECT_FALSE(s.keepOps("b1", {op("r1")}));
  EXPECT_TRUE(s.keepOps("b1", {op("r1"), op("r2")}));
  const auto config = s.configOf("b1");
  ASSERT_TRUE(config);
  ASSERT_EQ(config->records.size(), 2u);
  EXPECT_EQ(config->records[1].id, "r2");

  // The inner newline becomes a space and the ends are trimmed, but a carriage return inside the
  // text stays.
  EXPECT_EQ(singleLine("a\nb \n"), "a b");
  EXPECT_EQ(singleLine(" x\r\ny\r\n"), "x\r y");
}

TEST_F(NotifyTest, LedgerDefaultsSkipJoinedBooks) {
  AppState& s = loadState();
  s.books = {Book::fromJson(Json{{"id", "b-own"}}), Book::fromJson(Json{{"id", "b-joined"}})};
  // Marking the book as joined is what keeps it from getting a default group or features.
  access().joined().insert("b-joined");
  s.ensureLedgerDefaults();
  std::set<std::string> groupBooks;
  for (const PermissionGroup& group : access().groups()) groupBooks.insert(group.bookId);
  EXPECT_EQ(groupBooks, std::set<std::string>{"b-own"});
  ASSERT_TRUE(access().features().contains("b-own"));
  EXPECT_TRUE(access().features().at("b-own").reimburse) << "the ledger default turns documents on";
  EXPECT_FALSE(access().features().contains("b-joined"));
}

}  // namespace
}  // namespace voma::tests
