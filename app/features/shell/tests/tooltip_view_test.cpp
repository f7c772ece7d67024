// Tooltips as the user sees them: the pointer rests on a control of the real
// window and the tip's text is drawn, in its own colour, inside the tip's box, in
// the light and the dark theme.
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

class TooltipViewTest : public BookPageFixture {
 protected:
  // The popups shown over the window: the visible items of its overlay layer.
  QList<QQuickItem*> shownPopups() {
    QList<QQuickItem*> shown;
    for (QQuickItem* child : view.contentItem()->childItems()) {
      if (!child->inherits("QQuickOverlay")) continue;
      for (QQuickItem* popup : child->childItems())
        if (popup->isVisible() && popup->opacity() > 0.99) shown << popup;
    }
    return shown;
  }
  static QQuickItem* itemWithText(QQuickItem* item, const QString& text) {
    if (item->property("text").toString() == text && item->property("color").isValid()) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = itemWithText(child, text)) return found;
    return nullptr;
  }
  void hover(QQuickItem* item) {
    ASSERT_TRUE(item);
    ASSERT_TRUE(restsInView(item));
    QTest::mouseMove(&view, QPoint(1200, 700));
    settle(100);
    QTest::mouseMove(&view, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  // How many pixels of the box are near the colour.
  static int pixelsNear(const QImage& image, const QRect& box, const QColor& color) {
    int near = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor at = image.pixelColor(x, y);
        const int distance = std::abs(at.red() - color.red()) + std::abs(at.green() - color.green()) +
                             std::abs(at.blue() - color.blue());
        if (distance < 60) ++near;
      }
    }
    return near;
  }
  // The tip that shows the text: its box on the screen, drawn with the text's colour.
  void expectDrawnTip(const QString& text) {
    QQuickItem* tip = nullptr;
    QQuickItem* label = nullptr;
    settleUntil([&] {
      for (QQuickItem* popup : shownPopups())
        if ((label = itemWithText(popup, text))) return (tip = popup) != nullptr;
      return false;
    }, 3000);
    ASSERT_TRUE(tip) << "no tip shows " << text.toStdString();
    settle(300);
    const QImage image = view.grabWindow();
    const qreal scale = image.devicePixelRatio();
    const QRectF inScene = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
    // Inside the rounded corners, where the window shows through.
    const QRect box = QRectF(inScene.topLeft() * scale, inScene.size() * scale).toAlignedRect().adjusted(4, 4, -4, -4) &
                      image.rect();
    ASSERT_FALSE(box.isEmpty());
    const QColor ink = label->property("color").value<QColor>();
    // Even a short word in 13 px type fills a few pixels in its full colour.
    EXPECT_GT(pixelsNear(image, box, ink), 8) << text.toStdString() << " in " << ink.name().toStdString();
    // The box is not drawn in the text's colour: the text stands out from it.
    EXPECT_LT(pixelsNear(image, box, ink), box.width() * box.height() / 2) << text.toStdString();
  }
  void setDark(bool dark) {
    view.rootObject()->setProperty("darkTheme", dark);
    settle(400);
  }
};

TEST_F(TooltipViewTest, TheRailsTipsShowTheirTextInBothThemes) {
  ASSERT_NO_FATAL_FAILURE(show(1280));
  settle(300);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    setDark(dark);
    ASSERT_NO_FATAL_FAILURE(hover(find(QStringLiteral("composeButton"))));
    ASSERT_NO_FATAL_FAILURE(expectDrawnTip(QStringLiteral("Add")));
    ASSERT_NO_FATAL_FAILURE(hover(find(QStringLiteral("railFold"))));
    ASSERT_NO_FATAL_FAILURE(expectDrawnTip(QStringLiteral("Collapse menu")));

    // The folded rail names the book only in its cover's tip.
    ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("railFold"))));
    settle(800);
    ASSERT_NO_FATAL_FAILURE(hover(find(QStringLiteral("railBookCover"))));
    ASSERT_NO_FATAL_FAILURE(expectDrawnTip(QStringLiteral("Home")));
    ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("railFold"))));
    settle(800);
  }
}

}  // namespace
}  // namespace voma::tests
