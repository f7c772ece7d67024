// The rail's foot and the storage chips as the user meets them: the profile at
// the rail's foot opens the profile's page, and the chips follow the sync pulse
// alone, not every change of the state.
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "features/shell/mode_chip_status.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

class FrameRailTest : public RealWindowFixture<StateFixture> {
 protected:
  AppState& oneBook() {
    AppState& s = loadState();
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    runToEnd(s.addBook(std::move(options)));
    runToEnd(s.updateProfile("Ada <b>Lovelace</b>", "star", 0xff2a6fdb));
    settle(100);
    return s;
  }
  static QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findIn(child, name)) return found;
    return nullptr;
  }
  QQuickItem* find(const QString& name) { return findIn(view.contentItem(), name); }
  void click(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle(600);
  }

  QQuickView view;
};

TEST_F(FrameRailTest, TheRailsFootShowsTheProfileAsPlainTextAndOpensItsPage) {
  AppState& s = oneBook();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  QQuickItem* name = find("railProfileName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->property("text").toString(), "Ada <b>Lovelace</b>");
  EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
  QQuickItem* avatar = find("railProfileAvatar");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->property("color").value<QColor>().rgb(), QColor(0x2a, 0x6f, 0xdb).rgb());

  EXPECT_EQ(view.rootObject()->findChild<QObject*>("desktopPanel"), nullptr);
  click(find("railProfile"));
  QObject* panel = view.rootObject()->findChild<QObject*>("desktopPanel");
  ASSERT_TRUE(panel) << "the profile's page opens as a side panel";

  // Folded, the avatar stays and the name goes.
  QMetaObject::invokeMethod(panel, "requestPop");
  settle(600);
  click(find("railFold"));
  settle(600);
  EXPECT_FALSE(find("railProfileName"));
  EXPECT_TRUE(find("railProfileAvatar"));
}

TEST_F(FrameRailTest, AChipsStatusIsReadAgainOnTheSyncPulseOnly) {
  AppState& s = oneBook();
  VomaScope::attach(&s);
  ModeChipStatus status;
  QSignalSpy reads(&status, &ModeChipStatus::changed);
  s.notifyListeners();
  s.notifyListeners();
  EXPECT_EQ(reads.count(), 0) << "the state's other notifications leave the chip alone";
  s.pingSync();
  EXPECT_EQ(reads.count(), 1);
}

}  // namespace
}  // namespace voma::tests
