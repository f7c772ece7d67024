// Every page tops itself with the shared app bar, so the bar's rule for its
// leading control holds on all of them: the first page of a side panel shows a
// close button that closes the panel, a pushed page a back button.
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {

// Both tests run once for each page file listed at the end, in the real app window over a state
// holding one book. A test shows the frame at a chosen width, evaluates a navigation script inside
// the shell, and then looks up the leading button by its object name. The script is the same in
// both, so the width alone decides between a side panel and a pushed page. The state is attached
// to VomaScope in SetUp, before a window loads.
class PageBarsTest : public RealWindowFixture<StateFixture>, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StateFixture::SetUp();
    AppState& s = loadState();
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    runToEnd(s.catalog().addBook(std::move(options)));
    s.catalog().takeBookFeedback();
    VomaScope::attach(&s);
  }
  void run(QQuickView& view, const QString& script) {
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    // Evaluated in the shell's own QML context, so that navigator and PageNav resolve as they do
    // there. A script error fails here instead of showing up later as a missing button.
    QQmlExpression expression(qmlContext(shell), shell, script);
    expression.evaluate();
    ASSERT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
    settle(800);
  }
  QString open(const char* file) const {
    return QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), { canGoBack: true })")
        .arg(QString::fromLatin1(file));
  }
};

TEST_P(PageBarsTest, TheFirstPageOfAPanelShowsACloseButtonThatClosesThePanel) {
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  ASSERT_NO_FATAL_FAILURE(run(view, open(GetParam())));
  ASSERT_TRUE(view.rootObject()->findChild<QObject*>(QStringLiteral("desktopPanel"))) << "opened as a side panel";
  QQuickItem* close = findVisibleIn(view.contentItem(), QStringLiteral("appBarLeading-close"));
  ASSERT_TRUE(close) << "the page's bar shows a close button";
  EXPECT_FALSE(findVisibleIn(view.contentItem(), QStringLiteral("appBarLeading-back")));
  // The page may be destroyed with its panel, so the pointer is not used after the click; the
  // button is looked up anew.
  clickMiddle(view, close, 800);
  EXPECT_FALSE(findVisibleIn(view.contentItem(), QStringLiteral("appBarLeading-close"))) << "the panel closed";
}

TEST_P(PageBarsTest, APushedPageShowsABackButton) {
  QQuickView view;
  // 420 is below the 840 at which opensAsPanel begins to choose a panel.
  ASSERT_NO_FATAL_FAILURE(showApp(view, 420));
  ASSERT_NO_FATAL_FAILURE(run(view, open(GetParam())));
  EXPECT_TRUE(findVisibleIn(view.contentItem(), QStringLiteral("appBarLeading-back")));
  EXPECT_FALSE(findVisibleIn(view.contentItem(), QStringLiteral("appBarLeading-close")));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageBarsTest,
                         ::testing::Values("ledger/LedgerPage.qml", "reports/ReportsPage.qml",
                                           "home/HomeCardsSettingsPage.qml", "home/SyncFailPage.qml"));

}  // namespace
}  // namespace voma::tests
