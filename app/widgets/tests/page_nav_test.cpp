// Opening and closing pages: side panels on wide windows, full pages otherwise,
// pages opened inside a panel stay in it, and every opener gets its page's result.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include "tests/event_pump.h"

namespace voma {
namespace {

// A page host with a home page and a page that opens more pages; every result an
// opener receives is written to `results` as text ("none" for undefined).
const char* kHarness = R"(
import QtQuick
import Voma
PageHost {
    id: host
    property var results: []
    function note(r) { results = results.concat([r === undefined ? "none" : String(r)]) }
    function page(name) { return host.find(name) }
    function find(name, at) {
        at = at || host
        if (at.objectName === name) return at
        for (let i = 0; i < at.children.length; ++i) {
            const hit = find(name, at.children[i])
            if (hit) return hit
        }
        return null
    }
    function open(fromName, name) {
        PageNav.openPanelPage(find(fromName), pageComponent, { objectName: name }).then(r => note(r))
    }
    function close(name, result) { PageNav.closePage(find(name), result) }
    function home(name, unused) { PageNav.popToHome(find(name)) }
    function tapOutside(a, b) { host.find("desktopPanel").requestPop() }
    initialItem: Item { objectName: "home" }
    Component { id: pageComponent; Item {} }
}
)";

// Shows the harness host in a real view and drives it by calling its QML functions by name. Tests
// open and close pages through call, then read the panel count, the stack depths and the collected
// results.
class PageNavView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "page_nav_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Loads a fresh host and gives the window its size; root then points to the new host. It can be
  // called again within a test, as the height test does for each window height.
  void show(int width, int height = 720) {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The host takes the window's width, so setGeometry is what decides between a panel and a full
    // page.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(kHarness, QUrl());
    root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.setGeometry(0, 0, width, height);
    view.show();
    settle();
  }
  // Pumps events for the whole time given rather than until some condition holds. Promise
  // callbacks run later than the call that resolves them, so results are complete only after this.
  static void settle(int ms = 60) {
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) pumpEvents();
  }
  // Always passes two arguments, and invokeMethod needs a matching parameter list, so each harness
  // function called this way declares two parameters even if it ignores them. An argument left out
  // arrives in QML as undefined.
  void call(const char* method, const QVariant& a = {}, const QVariant& b = {}) {
    QMetaObject::invokeMethod(root, method, Q_ARG(QVariant, a), Q_ARG(QVariant, b));
    settle();
  }
  int panels() const { return root->property("panelCount").toInt(); }
  // Counts the home page too, so 1 means that nothing is open over it in the main stack.
  int rootDepth() const {
    return root->property("navigator").value<QQuickItem*>()->property("depth").toInt();
  }
  QStringList results() const { return root->property("results").toStringList(); }
  QQuickItem* panel() const { return root->findChild<QQuickItem*>("desktopPanel"); }
  // Dereferences the panel, so it may be called only while one is open.
  int panelDepth() const {
    return panel()->property("navigator").value<QQuickItem*>()->property("depth").toInt();
  }

  QQuickView view;
  QQuickItem* root = nullptr;
};

// 840 is the narrowest width that gets a panel; the next test holds the other side of the limit at
// 839. The main stack stays at depth 1 because the page lives in the panel.
TEST_F(PageNavView, AtWidth840APageOpensAsAPanel) {
  show(840);
  call("open", "home", "settings");
  EXPECT_EQ(panels(), 1);
  EXPECT_EQ(rootDepth(), 1);
}

TEST_F(PageNavView, AtWidth839APageOpensAsAFullPageAndClosingReturnsItsResult) {
  show(839);
  call("open", "home", "settings");
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(rootDepth(), 2);
  // The number reaches the opener's promise and note turns it into text, hence "42".
  call("close", "settings", 42);
  EXPECT_EQ(rootDepth(), 1);
  EXPECT_EQ(results(), QStringList{"42"});
  // Nothing left to close outside a panel: the home page stays.
  call("close", "home", 1);
  EXPECT_EQ(rootDepth(), 1);
  EXPECT_EQ(results(), QStringList{"42"});
}

TEST_F(PageNavView, NestedPagesStayInTheirPanelAndCloseBackToItsFirstPage) {
  show(1280);
  call("open", "home", "first");
  // The opener is the page inside the panel, and that is what sends the new page to the panel's
  // own stack, now two deep.
  call("open", "first", "second");
  EXPECT_EQ(panels(), 1) << "a page opened from a panel is not a second panel";
  EXPECT_EQ(panelDepth(), 2);
  call("close", "second", "picked");
  EXPECT_EQ(panels(), 1);
  EXPECT_EQ(panelDepth(), 1);
  EXPECT_EQ(results(), QStringList{"picked"});
  // Closing the panel's first page takes the panel with it. Results arrive in closing order, the
  // inner page's before the outer's.
  call("close", "first", "done");
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(results(), (QStringList{"picked", "done"}));
}

TEST_F(PageNavView, ATapOutsidePopsTheInnerPageFirstThenClosesWithoutAResult) {
  show(1280);
  call("open", "home", "first");
  call("open", "first", "second");
  // Each tap calls requestPop once: the first removes "second", the next removes "first" and so
  // the panel. Both openers still hear back, with undefined, which note records as "none".
  call("tapOutside");
  EXPECT_EQ(panels(), 1);
  EXPECT_EQ(panelDepth(), 1);
  call("tapOutside");
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(results(), (QStringList{"none", "none"}));
}

TEST_F(PageNavView, PopToHomeClosesPanelsAndPages) {
  show(839);
  call("open", "home", "full");
  view.setGeometry(0, 0, 1280, 720);  // the window grows: the next page is a panel
  settle();
  call("open", "full", "inPanel");
  call("open", "inPanel", "nested");
  ASSERT_EQ(panels(), 1);
  // One call from the innermost page must clear the panel with its two pages and the full page
  // under it. All three openers get an answer, so no promise is left pending; the order is not
  // checked.
  call("home", "nested");
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(rootDepth(), 1);
  EXPECT_EQ(results().size(), 3);
}

TEST_F(PageNavView, PanelHeightFollowsTheWindowUpTo900) {
  // The card is 48 less than the window until it reaches its limit: 700 gives 652, while 1200
  // would give 1152 and is held at 900.
  for (const auto& [windowHeight, want] : {std::pair{700, 652.0}, std::pair{1200, 900.0}}) {
    SCOPED_TRACE(windowHeight);
    show(1280, windowHeight);
    call("open", "home", "sized");
    ASSERT_NE(panel(), nullptr);
    auto* card = panel()->property("card").value<QQuickItem*>();
    EXPECT_EQ(card->height(), want);
    EXPECT_EQ(card->width(), 560);
    // Closes the page before the next round loads a new host.
    call("close", "sized");
  }
}

}  // namespace
}  // namespace voma
