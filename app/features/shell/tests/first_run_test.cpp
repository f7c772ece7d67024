// The first-run frame makes a book in the running state.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"

namespace voma::tests {
namespace {

using FirstRunTest = RealWindowFixture<StateFixture>;

TEST_F(FirstRunTest, ANameAndCreateMakeTheFirstBook) {
  AppState& s = loadState();
  ASSERT_TRUE(s.books.empty());
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  auto* field = view.rootObject()->findChild<QQuickItem*>("newBookName");
  auto* create = view.rootObject()->findChild<QQuickItem*>("createBook");
  ASSERT_TRUE(field && create);
  EXPECT_FALSE(create->property("enabled").toBool()) << "no name, no book";
  field->setProperty("text", QStringLiteral("  Home  "));
  ASSERT_TRUE(create->property("enabled").toBool());
  QMetaObject::invokeMethod(create, "clicked");
  settle();
  ASSERT_EQ(s.books.size(), 1u);
  EXPECT_EQ(s.books[0].name, "Home");
  EXPECT_EQ(s.currentBookId, s.books[0].id);
  EXPECT_FALSE(s.categoriesOf(s.books[0].id).empty()) << "the preset categories of the language";
  // The created-book feedback was taken and shown as a notice.
  EXPECT_FALSE(s.hasBookFeedback());
  auto* notices = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
  ASSERT_TRUE(notices);
  ASSERT_EQ(notices->items().size(), 1u);
  EXPECT_TRUE(notices->items()[0].text.contains(QStringLiteral("Home")));
}

}  // namespace
}  // namespace voma::tests
