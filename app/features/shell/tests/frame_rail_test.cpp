// The rail's foot, the storage chips and the inbox button as the user meets
// them: the profile at the rail's foot opens the profile's page, the chips follow
// the sync pulse alone, not every change of the state, and the inbox button of
// the rail or the narrow header lands on the inbox.
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include "features/shell/mode_chip_status.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/setup/book_setup.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

// Drives the rail, the narrow header and the storage chip over a state that holds one book. A test
// fills the state with oneBook(), may change it further, attaches it to VomaScope and only then
// shows the window, so the pages start from the finished state. find() and click() then work on
// the shared view by object name, while the chip test needs no window and counts signals instead.
class FrameRailTest : public RealWindowFixture<StateFixture> {
 protected:
  AppState& oneBook() {
    AppState& s = loadState();
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    runToEnd(s.catalog().addBook(std::move(options)));
    // The name carries markup on purpose, so a label that would interpret it can be told from a
    // plain one. The colour is ARGB: ff is full opacity, 2a6fdb the red, green and blue compared
    // later.
    runToEnd(s.profile().update("Ada <b>Lovelace</b>", "star", 0xff2a6fdb));
    settle(100);
    return s;
  }
  QQuickItem* find(const QString& name) { return findVisibleIn(view.contentItem(), name); }
  void click(QQuickItem* item) { clickMiddle(view, item, 600); }

  QQuickView view;
};

TEST_F(FrameRailTest, TheRailsFootShowsTheProfileAsPlainTextAndOpensItsPage) {
  AppState& s = oneBook();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  QQuickItem* name = find("railProfileName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->property("text").toString(), "Ada <b>Lovelace</b>");
  // The text property returns the raw string whatever the format, so the check above would pass
  // even if the tags were rendered as bold; this one rules that out.
  EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
  QQuickItem* avatar = find("railProfileAvatar");
  ASSERT_TRUE(avatar);
  // rgb() leaves the alpha out of the comparison on both sides.
  EXPECT_EQ(avatar->property("color").value<QColor>().rgb(), QColor(0x2a, 0x6f, 0xdb).rgb());

  // Without this, a panel that was open from the start would pass for the click's result.
  EXPECT_EQ(view.rootObject()->findChild<QObject*>("desktopPanel"), nullptr);
  click(find("railProfile"));
  QObject* panel = view.rootObject()->findChild<QObject*>("desktopPanel");
  ASSERT_TRUE(panel) << "the profile's page opens as a side panel";

  // Folded, the avatar stays and the name goes.
  QMetaObject::invokeMethod(panel, "requestPop");
  // Time for the panel to leave, since the next click is aimed at the shell it was opened over.
  settle(600);
  click(find("railFold"));
  settle(600);
  EXPECT_FALSE(find("railProfileName"));
  EXPECT_TRUE(find("railProfileAvatar"));
}

// Every visible text item under the item that shows exactly that text.
void textsShowing(QQuickItem* item, const QString& text, QList<QQuickItem*>& found) {
  if (!item->isVisible()) return;
  // Matches types derived from the base text item too, and compares the raw string, so a label
  // with the wrong format is still found and can fail the caller's check.
  if (item->inherits("QQuickText") && item->property("text").toString() == text) found << item;
  for (QQuickItem* child : item->childItems()) textsShowing(child, text, found);
}

TEST_F(FrameRailTest, TheFoldedRailsBookTooltipShowsTheNameAsPlainText) {
  AppState& s = oneBook();
  const QString name = QStringLiteral("<b>Club</b> & Co");
  s.catalog().updateBook(s.currentBookId, BookUpdate{.name = name.toStdString()});
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  click(find("railFold"));
  settle(600);
  QQuickItem* cover = find("railBookCover");
  ASSERT_TRUE(cover);
  // Only hovers, without a press, at the cover's middle turned into window coordinates.
  QTest::mouseMove(&view, cover->mapToScene({cover->width() / 2, cover->height() / 2}).toPoint());
  QList<QQuickItem*> shown;
  EXPECT_TRUE(settleUntil([&] {
    // Each poll starts afresh, so the list never keeps pointers to items from an earlier pass.
    shown.clear();
    textsShowing(view.contentItem(), name, shown);
    return !shown.isEmpty();
  }, 2000)) << "the tooltip shows the name";
  for (QQuickItem* text : shown) EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
}

// The narrow header gives the book's name the room it needs and cuts it only
// when the row has no more to give.
TEST_F(FrameRailTest, TheNarrowHeaderCutsTheBooksNameOnlyWhenItDoesNotFit) {
  AppState& s = oneBook();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 420));
  const std::pair<const char*, bool> cases[] = {{"Family budget", false}, {"Family 2026", false},
                                                {"WWWWWWWWWWWWWWWWWWWW", true}};
  for (const auto& [name, cut] : cases) {
    s.catalog().updateBook(s.currentBookId, BookUpdate{.name = name});
    settle(300);
    QQuickItem* shown = find("bookHeaderName");
    ASSERT_TRUE(shown) << name;
    EXPECT_EQ(shown->property("text").toString().toStdString(), name);
    EXPECT_EQ(shown->property("truncated").toBool(), cut) << name;
    QQuickItem* header = find("bookHeader");
    ASSERT_TRUE(header);
    // A name can be uncut and still run past the edge, so its right end is measured in the
    // header's own coordinates.
    EXPECT_LE(shown->mapToItem(header, {shown->width(), 0}).x(), header->width()) << name;
  }
}

TEST_F(FrameRailTest, AChipsStatusIsReadAgainOnTheSyncPulseOnly) {
  AppState& s = oneBook();
  VomaScope::attach(&s);
  ModeChipStatus status;
  // The spy is attached after construction, so only signals caused by the calls below are counted.
  QSignalSpy reads(&status, &ModeChipStatus::changed);
  s.notifyListeners();
  s.notifyListeners();
  EXPECT_EQ(reads.count(), 0) << "the state's other notifications leave the chip alone";
  s.pingSync();
  EXPECT_EQ(reads.count(), 1);
}

TEST_F(FrameRailTest, TheInboxButtonLandsOnTheInboxInBothLayouts) {
  AppState& s = oneBook();
  BookFeatures features;
  features.reimburse = true;  // a member who may apply for documents sees the button
  access().features()[s.currentBookId] = features;
  // Takes the new book's feedback, leaving none for the frame to show as a notice.
  s.catalog().takeBookFeedback();
  s.notifyListeners();
  // The button depends on this right; checking it first separates a wrong setup from a missing
  // button.
  ASSERT_TRUE(s.setup().canApplyDocs());
  VomaScope::attach(&s);
  // A missing stack or an empty one gives an empty name, so the comparison fails instead of the
  // test crashing.
  const auto topPage = [](QQuickItem* stack) {
    auto* top = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    return top ? top->objectName() : QString();
  };
  // One width on each side of the 840 limit, both shown in the same view.
  for (const int width : {1280, 600}) {
    SCOPED_TRACE(width);
    ASSERT_NO_FATAL_FAILURE(showApp(view, width));
    QQuickItem* button = find("mattersButton");
    ASSERT_TRUE(button);
    click(button);
    auto* navigator = view.rootObject()->findChild<QQuickItem*>("navigator");
    ASSERT_TRUE(navigator);
    if (width >= 840) {
      auto* panel = view.rootObject()->findChild<QQuickItem*>("desktopPanel");
      ASSERT_TRUE(panel) << "a wide window opens the inbox as a side panel";
      EXPECT_EQ(topPage(panel->property("navigator").value<QQuickItem*>()), "docsInboxPage");
      // The panel has a navigator of its own, so the main one stays at depth 1; the narrow layout
      // pushes onto the main one and reaches 2.
      EXPECT_EQ(navigator->property("depth").toInt(), 1);
    } else {
      EXPECT_EQ(navigator->property("depth").toInt(), 2) << "a narrow window pushes the inbox";
      EXPECT_EQ(topPage(navigator), "docsInboxPage");
    }
  }
}

}  // namespace
}  // namespace voma::tests
