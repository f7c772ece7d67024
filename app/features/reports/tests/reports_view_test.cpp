// The reports page in the running frame over a sample book.
#include <QQuickItem>
#include <QQuickView>

#include <cmath>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"

namespace voma::tests {
namespace {

using ReportsViewTest = RealWindowFixture<StateFixture>;

void collect(QQuickItem* from, const QString& name, std::vector<QQuickItem*>& out) {
  if (!from->isVisible()) return;
  if (from->objectName() == name) out.push_back(from);
  for (QQuickItem* child : from->childItems()) collect(child, name, out);
}

// How far the nearest point of the box lies from the point.
double distanceTo(const QRectF& box, const QPointF& point) {
  const double dx = std::max({box.left() - point.x(), 0.0, point.x() - box.right()});
  const double dy = std::max({box.top() - point.y(), 0.0, point.y() - box.bottom()});
  return std::hypot(dx, dy);
}

// Every slice's name and figures stand wholly outside the pie, whatever side
// of it they fall on.
TEST_F(ReportsViewTest, ThePieLabelsStayClearOfThePie) {
  AppState& s = loadState();
  runToEnd(fillSampleBook(s, "en", 120));
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  view.rootObject()->findChild<QObject*>(QStringLiteral("shell"))->setProperty("selected", 2);
  settle(400);
  std::vector<QQuickItem*> pies;
  collect(view.contentItem(), QStringLiteral("calloutPie"), pies);
  ASSERT_EQ(pies.size(), 2u) << "the expense and the income pie";
  int labels = 0;
  for (QQuickItem* pie : pies) {
    const QPointF centre(pie->width() / 2, pie->height() / 2);
    const double radius = pie->property("radius").toDouble();
    std::vector<QQuickItem*> found;
    collect(pie, QStringLiteral("pieLabel"), found);
    for (QQuickItem* label : found) {
      ++labels;
      QRectF box = label->mapRectToItem(pie, label->childrenRect());
      EXPECT_GT(distanceTo(box, centre), radius) << "a label over the pie at " << box.x() << "," << box.y();
      EXPECT_GE(box.left(), 0);
      EXPECT_LE(box.right(), pie->width());
    }
  }
  EXPECT_GE(labels, 3) << "the sample book's income falls into three slices";
}

}  // namespace
}  // namespace voma::tests
