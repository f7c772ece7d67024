// The stack of pending notices of a window.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "theme/outline_glyphs.h"
#include "widgets/notice_stack.h"

namespace voma {
namespace {

// Drives NoticeStack directly, with no window or QML. Showing a notice appends an item and returns
// its id, and that id is what remove and act later use to find it. Ids come from one count shared
// by all stacks in the process, so the tests compare them with each other or with a returned
// value, never with a fixed number. QSignalSpy objects record which changes and actions the stack
// announces.
TEST(NoticeStack, KeepsNoticesInArrivalOrderWithGrowingIds) {
  NoticeStack stack;
  const int first = stack.show("Saved", "success");
  const int second = stack.show("Failed", "failure", 3000);
  const int third = stack.show("Heads up");
  ASSERT_EQ(stack.count(), 3);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, second + 1);
  EXPECT_EQ(stack.items()[0].kind, NoticeKind::success);
  EXPECT_EQ(stack.items()[1].durationMs, 3000);
  // With only a text given, the kind falls back to info and the duration to 2000 ms.
  EXPECT_EQ(stack.items()[2].kind, NoticeKind::info);
  EXPECT_EQ(stack.items()[2].durationMs, 2000);
  // Another window's stack continues the same count.
  NoticeStack other;
  EXPECT_EQ(other.show("Elsewhere"), third + 1);
}

TEST(NoticeStack, EmptyTextShowsNothing) {
  NoticeStack stack;
  QSignalSpy changes(&stack, &NoticeStack::countChanged);
  // An empty text yields -1 instead of an id, adds no item and emits no countChanged.
  EXPECT_EQ(stack.show(""), -1);
  EXPECT_EQ(stack.count(), 0);
  EXPECT_EQ(changes.count(), 0);
}

TEST(NoticeStack, RemovingOneLeavesTheOthersInOrder) {
  NoticeStack stack;
  const int a = stack.show("a");
  const int b = stack.show("b");
  const int c = stack.show("c");
  EXPECT_TRUE(stack.remove(b));
  // The id is already gone, so the second removal reports false and must leave a and c untouched.
  EXPECT_FALSE(stack.remove(b));
  ASSERT_EQ(stack.count(), 2);
  EXPECT_EQ(stack.items()[0].id, a);
  EXPECT_EQ(stack.items()[1].id, c);
  EXPECT_TRUE(stack.remove(a));
  EXPECT_TRUE(stack.remove(c));
  // rowCount is what a view of the model reads, so it has to drop to zero along with the items.
  EXPECT_EQ(stack.rowCount(), 0);
}

TEST(NoticeStack, AnActionIsHeardOnceAndOnlyForANoticeStillShown) {
  NoticeStack stack;
  QSignalSpy actions(&stack, &NoticeStack::actionTriggered);
  const int kept = stack.showWithAction("Files wait", "failure", "Continue");
  ASSERT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.items()[0].durationMs, 0) << "it has no timer of its own";
  EXPECT_EQ(stack.items()[0].action, "Continue");
  EXPECT_EQ(stack.items()[0].kind, NoticeKind::failure);
  stack.act(kept);
  // The first act removed the notice, so this one finds no such id and emits nothing; a double tap
  // thus runs the action once.
  stack.act(kept);
  ASSERT_EQ(actions.count(), 1);
  EXPECT_EQ(actions.first().first().toInt(), kept);
  EXPECT_EQ(stack.count(), 0);
  // Dismissed first, its action no longer counts.
  const int dismissed = stack.showWithAction("Files wait", "info", "Continue");
  stack.remove(dismissed);
  stack.act(dismissed);
  // The spy keeps adding up over the test, so 1 is still the signal from the first notice.
  EXPECT_EQ(actions.count(), 1);
}

TEST(NoticeStack, KindsHaveTheirColourAndGlyph) {
  EXPECT_EQ(noticeKindColor(NoticeKind::success), 0xFF1F8A5Bu);
  EXPECT_EQ(noticeKindColor(NoticeKind::failure), 0xFFC43C3Cu);
  EXPECT_EQ(noticeKindColor(NoticeKind::info), 0xFFC8924Au);
  EXPECT_EQ(noticeKindGlyph(NoticeKind::success), outline_glyph::kSuccess);
  EXPECT_EQ(noticeKindGlyph(NoticeKind::failure), outline_glyph::kFailure);
  EXPECT_EQ(noticeKindGlyph(NoticeKind::info), outline_glyph::kInfo);
  // A name that matches no kind is treated as info.
  EXPECT_EQ(noticeKindFromName("warning"), NoticeKind::info);
}

}  // namespace
}  // namespace voma
