// The entry sheet's note field grows with its text up to six lines, then scrolls.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

using ComposeNoteFieldTest = RealWindowFixture<StateFixture>;

// Makes text of an exact number of lines, with no newline after the last, so that the note field
// can be measured at a known line count.
QString lines(int count) {
  QStringList all;
  for (int i = 1; i <= count; ++i) all << QStringLiteral("line %1").arg(i);
  return all.join('\n');
}

TEST_F(ComposeNoteFieldTest, TheNoteStopsGrowingAfterSixLines) {
  AppState& s = loadState();
  runToEnd(s.addBook(NewBookOptions{.name = "Home", .baseCurrency = "CNY"}));
  s.takeBookFeedback();
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  QQuickItem* note = nullptr;
  QQuickItem* below = nullptr;  // the chips under the note row
  ASSERT_TRUE(settleUntil([&] {
    note = findVisibleIn(view.contentItem(), QStringLiteral("composeNote"));
    below = findVisibleIn(view.contentItem(), QStringLiteral("dateChip"));
    return note && below;
  }));
  // Positions are read in the window's coordinates, so the sheet has to stop moving before the
  // first is taken.
  settle(300);
  // Measures the field by what lies under it: the taller the note, the lower the chip's top edge.
  const auto belowAt = [&](int count) {
    note->setProperty("text", lines(count));
    settle(100);
    return below->mapToScene({0, 0}).y();
  };
  const double oneLine = belowAt(1);
  const double six = belowAt(6);
  EXPECT_GT(six, oneLine) << "the field grows up to six lines";
  EXPECT_DOUBLE_EQ(belowAt(12), six) << "and no further";
  // Seven is the first count past the limit, and it is reached here by shrinking from twelve.
  EXPECT_DOUBLE_EQ(belowAt(7), six);
}

}  // namespace
}  // namespace voma::tests
