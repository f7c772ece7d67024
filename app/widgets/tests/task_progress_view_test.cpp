// A task's label wraps beside its ring when asked to and too wide for the room;
// otherwise it stays one line of rolling digits, as on every other screen.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

#include "features/shell/tests/real_window_fixture.h"

namespace voma {
namespace {

class TaskProgressView : public tests::RealWindowFixture<> {
 protected:
  // Builds the control 300 wide and sets its properties afterwards. On a QML error it records a
  // failure and returns null, because a value-returning helper cannot use ASSERT; the caller must
  // check.
  std::unique_ptr<QQuickItem> make(bool wrapLabel, const QString& label) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Voma\nTaskProgress { width: 300 }", QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    if (!item) ADD_FAILURE() << component.errorString().toStdString();
    if (item) {
      item->setProperty("wrapLabel", wrapLabel);
      item->setProperty("label", label);
    }
    return item;
  }

  // Depth-first search over visual children. QML adds a generated suffix to a type's class name,
  // so only the beginning is compared.
  static QQuickItem* rollingText(QQuickItem* node) {
    if (QByteArray(node->metaObject()->className()).startsWith("ProgressText")) return node;
    for (QQuickItem* child : node->childItems()) {
      if (QQuickItem* found = rollingText(child)) return found;
    }
    return nullptr;
  }

  // Must outlive the items made with it; each test holds those in locals, which go first.
  QQmlEngine engine;
};

TEST_F(TaskProgressView, OnlyAnAskedForTooWideLabelWraps) {
  const QString wide = QStringLiteral("Сохранение вложений книги на сервере: файлы 6 из 10 уже сохранены");
  struct Row {
    bool wrapLabel;
    QString label;
    bool wraps;
  };
  // The second and third rows each drop one condition, the width or the request, and either is
  // enough to keep the single line.
  for (const Row& row : {Row{true, wide, true}, Row{true, QStringLiteral("Синхронизация"), false},
                         Row{false, wide, false}}) {
    SCOPED_TRACE(row.label.toStdString() + (row.wrapLabel ? " asked" : " not asked"));
    const std::unique_ptr<QQuickItem> item = make(row.wrapLabel, row.label);
    ASSERT_TRUE(item);
    auto* wrapped = item->findChild<QQuickItem*>(QStringLiteral("wrappedLabel"));
    QQuickItem* rolling = rollingText(item.get());
    ASSERT_TRUE(wrapped);
    ASSERT_TRUE(rolling);
    // One of the two texts shows at a time; both visible would draw the label twice.
    EXPECT_EQ(wrapped->isVisible(), row.wraps);
    EXPECT_EQ(rolling->isVisible(), !row.wraps);
    if (!row.wraps) continue;
    // The property holds the full label, so the line count below speaks of wrapping the whole
    // text.
    EXPECT_EQ(wrapped->property("text").toString(), wide);
    EXPECT_GT(wrapped->property("lineCount").toInt(), 1);
    // The whole text stays inside the control.
    EXPECT_LE(wrapped->mapToItem(item.get(), {wrapped->property("contentWidth").toReal(), 0}).x(), item->width());
  }
}

}  // namespace
}  // namespace voma
