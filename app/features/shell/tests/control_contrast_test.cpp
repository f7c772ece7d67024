// Dialogs and menus opened in the running window in the light and the dark theme
// show their text in a colour that stands out from what lies behind it (a
// contrast of at least 4.5:1), whether a page styled the control or the toolkit
// draws it.
#include <QJSValue>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

double luminance(const QColor& color) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
QColor over(const QColor& top, double alpha, const QColor& under) {
  auto mix = [&](double t, double u) { return t * alpha + u * (1 - alpha); };
  return QColor::fromRgbF(static_cast<float>(mix(top.redF(), under.redF())),
                          static_cast<float>(mix(top.greenF(), under.greenF())),
                          static_cast<float>(mix(top.blueF(), under.blueF())));
}

// Icon glyphs of the icon fonts are drawn in their colour on purpose; only words count.
bool isWords(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c.isLetterOrNumber() && !(c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF);
  });
}

// The texts of a shown popup whose colour is too close to the colours painted
// behind them: the rectangles drawn before each text under its middle, blended
// over the window's ground.
class ContrastWalk {
 public:
  ContrastWalk(QColor ground, QString where) : ground_(std::move(ground)), where_(std::move(where)) {}
  void walk(QQuickItem* item, double opacity) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    opacity *= item->opacity();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->inherits("QQuickRectangle")) {
      const QColor fill = item->property("color").value<QColor>();
      const bool gradient = item->property("gradient").value<QJSValue>().isObject();
      if (fill.alphaF() > 0 && !gradient) painted_.push_back({box, fill, fill.alphaF() * opacity});
    } else if (item->property("color").canConvert<QColor>() && item->property("text").typeId() == QMetaType::QString) {
      check(item, box, opacity);
    }
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children) walk(child, opacity);
  }
  QStringList faults;
  int checked = 0;

 private:
  struct Layer {
    QRectF box;
    QColor color;
    double alpha;
  };
  void check(QQuickItem* item, const QRectF& box, double opacity) {
    const QString text = item->property("text").toString();
    if (!item->isEnabled() || !isWords(text)) return;
    QColor behind = ground_;
    for (const Layer& layer : painted_)
      if (layer.box.contains(box.center())) behind = over(layer.color, layer.alpha, behind);
    const QColor ink = item->property("color").value<QColor>();
    const QColor seen = over(ink, ink.alphaF() * opacity, behind);
    const double ratio = contrast(seen, behind);
    ++checked;
    if (ratio < 4.5)
      faults << QStringLiteral("%1: \"%2\" %3 on %4 (%5:1)")
                    .arg(where_, text.left(40), seen.name(), behind.name())
                    .arg(ratio, 0, 'f', 2);
  }
  QColor ground_;
  QString where_;
  std::vector<Layer> painted_;
};

class ControlContrastTest : public BookPageFixture {
 protected:
  void setDark(bool dark) {
    view.rootObject()->setProperty("darkTheme", dark);
    settle(400);
  }
  // The items of the popups shown over the window, each fully faded in.
  QList<QQuickItem*> shownPopups() {
    QList<QQuickItem*> shown;
    for (QQuickItem* child : view.contentItem()->childItems()) {
      if (!child->inherits("QQuickOverlay")) continue;
      for (QQuickItem* popup : child->childItems())
        if (popup->isVisible() && popup->inherits("QQuickPopupItem")) shown << popup;
    }
    return shown;
  }
  QStringList lowContrast(const QString& where) {
    const QColor ground = view.rootObject()->property("color").value<QColor>();
    QStringList faults;
    for (QQuickItem* popup : shownPopups()) {
      ContrastWalk walk(ground, where);
      walk.walk(popup, 1);
      faults << walk.faults;
      textsChecked += walk.checked;
    }
    return faults;
  }
  int textsChecked = 0;
};

TEST_F(ControlContrastTest, TheCheckFindsTextTooCloseToItsGround) {
  ASSERT_NO_FATAL_FAILURE(show(1280));
  run(QStringLiteral("Qt.createQmlObject('import QtQuick; import QtQuick.Controls; "
                     "Popup { objectName: \"underTest\"; parent: Overlay.overlay; "
                     "background: Rectangle { color: \"#202020\" } "
                     "contentItem: Text { text: \"faint\"; color: \"#252525\"; textFormat: Text.PlainText } }', navigator).open()"));
  settle(400);
  const QStringList faults = lowContrast(QStringLiteral("sample"));
  ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
  EXPECT_TRUE(faults[0].contains(QStringLiteral("\"faint\""))) << faults[0].toStdString();
}

// The question the entry sheet asks in a book without accounts, a toolkit dialog
// that no page styles, opened by the button the user presses.
TEST_F(ControlContrastTest, TheNoAccountQuestionIsReadableInBothThemes) {
  std::erase_if(s().accounts, [&](const Account& a) { return a.bookId == s().currentBookId; });
  ASSERT_NO_FATAL_FAILURE(show(1280));
  QStringList faults;
  for (const bool dark : {false, true}) {
    setDark(dark);
    ASSERT_NO_FATAL_FAILURE(click(find(QStringLiteral("composeButton"))));
    ASSERT_TRUE(popupOpen(QStringLiteral("noAccountDialog")));
    settle(400);
    faults << lowContrast(QStringLiteral("no-account question (%1)").arg(dark ? "dark" : "light"));
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("noAccountDialog"));
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog, "reject");
    settle(400);
  }

  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
  EXPECT_GE(textsChecked, 6) << "the question shows its title, text and buttons";
}

}  // namespace
}  // namespace voma::tests
