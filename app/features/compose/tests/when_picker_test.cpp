// The date and time sheet: a day with or without its own time of day.
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "domain/tests/zone_guard.h"
#include "features/shell/tests/real_window_fixture.h"

namespace voma::tests {
namespace {

// Runs the QML sheet in a real window. The tests reach it only through its properties, its
// confirmed signal and the object names of its items, so renaming one of those in the QML breaks
// them.
class WhenPickerTest : public RealWindowFixture<> {
 protected:
  // The initial properties go in before setSource, because that call creates the sheet and later
  // values would miss its start. The view owns the returned item, so the pointer is good only
  // while the view lives.
  QQuickItem* show(QQuickView& view, const QDateTime& initial, bool hasTime) {
    view.setInitialProperties({{"initial", initial}, {"initialHasTime", hasTime}});
    view.setSource(QUrl(QStringLiteral("qrc:/Voma/features/compose/WhenPicker.qml")));
    EXPECT_EQ(view.status(), QQuickView::Ready);
    view.resize(420, 640);
    view.show();
    settle(50);
    return view.rootObject();
  }

  // The spy has to listen before confirm is invoked. The signal is named by string because the
  // sheet is a QML type without a C++ member to point to. Gives the time and whether it carries
  // its own time of day.
  static std::pair<QDateTime, bool> confirm(QQuickItem* picker) {
    QSignalSpy confirmed(picker, SIGNAL(confirmed(QDateTime, bool)));
    QMetaObject::invokeMethod(picker, "confirm");
    EXPECT_EQ(confirmed.count(), 1);
    return {confirmed.at(0).at(0).toDateTime(), confirmed.at(0).at(1).toBool()};
  }

  // False both when the wheel does not exist and when it or one of its parents is hidden.
  static bool wheelShown(QQuickItem* picker) {
    QQuickItem* hours = picker->findChild<QQuickItem*>(QStringLiteral("whenHours"));
    return hours && hours->isVisible();
  }
};

TEST_F(WhenPickerTest, WithoutTimeNowIsOnAndTheDayComesBackAtMidnight) {
  QQuickView view;
  QQuickItem* picker = show(view, QDateTime(QDate(2026, 3, 10), QTime(14, 25)), false);
  EXPECT_FALSE(wheelShown(picker));
  EXPECT_EQ(confirm(picker), std::make_pair(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), false));
  // Another day with Now on: that day at 00:00, whatever the hidden wheel says.
  picker->setProperty("day", QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
  // Sets the wheel behind the user's back: the result must still be 00:00, not 09:00.
  picker->setProperty("hour", 9);
  EXPECT_EQ(confirm(picker), std::make_pair(QDateTime(QDate(2026, 3, 12), QTime(0, 0)), false));
  // Turning Now off starts the wheel at the present time of day.
  QQuickView fresh;
  // A second sheet, since the first one has already had its day and hour changed.
  QQuickItem* other = show(fresh, QDateTime(QDate(2026, 3, 10), QTime(14, 25)), false);
  other->setProperty("now", false);
  EXPECT_TRUE(wheelShown(other));
  // The wheel takes the clock's hour, not the 14 of the initial value.
  EXPECT_EQ(other->property("hour").toInt(), QTime::currentTime().hour());
}

TEST_F(WhenPickerTest, WithATimeTheWheelStartsThereAndTheTimeComesBack) {
  QQuickView view;
  QQuickItem* picker = show(view, QDateTime(QDate(2026, 3, 10), QTime(14, 25)), true);
  EXPECT_TRUE(wheelShown(picker));
  EXPECT_EQ(confirm(picker), std::make_pair(QDateTime(QDate(2026, 3, 10), QTime(14, 25)), true));
}

TEST_F(WhenPickerTest, ATapOnTheNowRowTurnsTheTimeOfDayOnAndOff) {
  QQuickView view;
  QQuickItem* picker = show(view, QDateTime(QDate(2026, 3, 10), QTime(14, 25)), true);
  // A QQuickView by default does not stretch its root item to the window, so the width is set by
  // hand to the view's 420.
  picker->setWidth(420);
  settle(50);
  QQuickItem* row = picker->findChild<QQuickItem*>(QStringLiteral("whenNow"));
  ASSERT_TRUE(row);
  const auto tapRow = [&] {
    // The click needs window coordinates, hence the mapping from the row: 40 pixels from its left
    // edge and halfway down.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(40, row->height() / 2)).toPoint());
    settle(50);
  };
  tapRow();
  EXPECT_FALSE(wheelShown(picker));
  EXPECT_EQ(confirm(picker), std::make_pair(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), false));
  tapRow();
  EXPECT_TRUE(wheelShown(picker));
  // Only the flag is compared here, not the time that comes with it.
  EXPECT_TRUE(confirm(picker).second);
}

// A tapped day is that day east and west of UTC: the grid gives it as UTC's start
// of the day, the evening before in New York.
TEST_F(WhenPickerTest, ATappedDayIsThatDayInEveryZone) {
  for (const char* zone : {"Asia/Shanghai", "America/New_York", "UTC"}) {
    SCOPED_TRACE(zone);
    // Made before the view and the dates, which are in local time, and destroyed after the view,
    // so the sheet spends its whole life in this zone.
    ZoneGuard inZone(zone);
    QQuickView view;
    QQuickItem* picker = show(view, QDateTime(QDate(2026, 3, 10), QTime(14, 25)), false);
    picker->setWidth(420);
    settle(50);
    // The start of 12 March in UTC is 20:00 on the 11th in New York, so a sheet that read the
    // cell's date as local time would give back the 11th there.
    QQuickItem* cell = findVisibleIn(picker, QStringLiteral("whenDay_12"));
    ASSERT_TRUE(cell);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, cell->mapToScene(cell->boundingRect().center()).toPoint());
    settle(50);
    EXPECT_EQ(confirm(picker), std::make_pair(QDateTime(QDate(2026, 3, 12), QTime(0, 0)), false));
  }
}

}  // namespace
}  // namespace voma::tests
