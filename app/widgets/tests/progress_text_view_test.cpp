// Rolling digits keep their place value when a number grows, and roll forward.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

namespace voma {
namespace {

class ProgressTextView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "progress_text_view_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  void SetUp() override {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Voma\n"
                      "ProgressText { text: '9%'; Component.onCompleted: VomaTheme.reducedMotion = true }",
                      QUrl());
    item.reset(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(item) << component.errorString().toStdString();
  }

  // The digit cells from the end of the text: units first.
  QList<QQuickItem*> digits() const {
    QList<QQuickItem*> found;
    collect(item.get(), found);
    return found;
  }
  static void collect(QQuickItem* node, QList<QQuickItem*>& found) {
    if (QByteArray(node->metaObject()->className()).startsWith("RollingDigit")) found << node;
    for (QQuickItem* child : node->childItems()) collect(child, found);
  }

  QQmlEngine engine;
  std::unique_ptr<QQuickItem> item;
};

TEST_F(ProgressTextView, UnitsDigitKeepsItsCellAndRollsForward) {
  const QList<QQuickItem*> before = digits();
  ASSERT_EQ(before.size(), 1);
  EXPECT_EQ(before[0]->property("roll").toDouble(), 9);

  item->setProperty("text", "10%");
  const QList<QQuickItem*> after = digits();
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0], before[0]);                            // the same units cell
  EXPECT_EQ(after[0]->property("roll").toDouble(), 10);      // 9 → 0 by rolling on, not back
  EXPECT_EQ(after[1]->property("roll").toDouble(), 1);       // the new tens digit starts still

  item->setProperty("text", "9%");
  const QList<QQuickItem*> shrunk = digits();
  ASSERT_EQ(shrunk.size(), 1);
  EXPECT_EQ(shrunk[0], before[0]);
  EXPECT_EQ(shrunk[0]->property("roll").toDouble(), 19);     // 0 → 9 forward
}

}  // namespace
}  // namespace voma
