#pragma once
// What every test of the shell that shows real windows needs: one GUI
// application for the whole test program (tests without windows share it, so it
// must be a GUI one from the start), a loop that lets windows, timers and the
// state run for a while, the frame loaded into a view, and the preview state
// reset after each test so that it never reaches the next one.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUrl>

#include "features/shell/voma_scope.h"
#include "tests/event_pump.h"
#include "widgets/notice_stack.h"

namespace voma::tests {

template <typename Base = ::testing::Test>
class RealWindowFixture : public Base {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
    Base::SetUpTestSuite();
  }

  void TearDown() override {
    VomaScope::preview({});
    Base::TearDown();
  }

  static void settle(int ms = 200) { pumpEventsFor(ms); }

  // Lets everything run until done() holds, or for limitMs at the most; whether it held.
  template <typename Done>
  static bool settleUntil(Done done, int limitMs = 5000) {
    const QDeadlineTimer until(limitMs);
    while (!done()) {
      if (until.hasExpired()) return false;
      pumpEvents();
    }
    return true;
  }

  // Lets everything run until the window shows no notice; a notice takes the taps
  // that land on it, so a tap meant for a bar under one waits for it to go.
  static bool settleUntilNoNotices(QQuickView& view, int limitMs = 6000) {
    auto* notices = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    return notices && settleUntil([&] { return notices->count() == 0; }, limitMs);
  }

  // The visible item of that name at or below item; from the view's content item
  // that takes in popups too.
  static QQuickItem* findVisibleIn(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = findVisibleIn(child, name)) return found;
    }
    return nullptr;
  }

  // Whether a page stack holding the item is between pages.
  static bool inMovingStack(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem()) {
      if (at->inherits("QQuickStackView") && at->property("busy").toBool()) return true;
    }
    return false;
  }

  // Whether the item's middle lies inside its window.
  static bool inWindow(QQuickItem* item) {
    if (!item->window()) return true;
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(), QSizeF(item->window()->size())).contains(middle);
  }

  // Scrolls the nearest list or page holding the item until the item's middle is
  // inside the window, as the user scrolls to what they want to tap; whether it
  // scrolled.
  static bool scrollIntoView(QQuickItem* item) {
    if (inWindow(item)) return false;
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
      if (!at->inherits("QQuickFlickable")) continue;
      QQuickItem* content = at->property("contentItem").value<QQuickItem*>();
      if (!content) continue;
      const qreal middle = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
      const qreal top = at->property("originY").toReal();
      const qreal bottom = top + at->property("contentHeight").toReal() - at->height();
      at->setProperty("contentY", std::clamp(middle - at->height() / 2, top, std::max(top, bottom)));
      return true;
    }
    return false;
  }

  // Lets everything run until the item rests where it is drawn: a page made slowly
  // on a busy machine still slides in after a fixed wait, and a click aimed at a
  // moving item lands beside it. Whether the item is still there.
  static bool settleUntilStill(QQuickItem* item, int limitMs = 3000) {
    QPointer<QQuickItem> guard(item);
    const QDeadlineTimer until(limitMs);
    QPointF last = item->mapToScene(QPointF());
    for (int still = 0; guard && still < 2 && !until.hasExpired();) {
      pumpEventsFor(16);
      if (!guard) return false;
      const QPointF now = item->mapToScene(QPointF());
      still = now == last && !inMovingStack(item) ? still + 1 : 0;
      last = now;
    }
    return !guard.isNull();
  }

  // The item rests, scrolled into the window; whether it is still there.
  static bool restsInView(QQuickItem* item) {
    if (!settleUntilStill(item)) return false;
    return !scrollIntoView(item) || settleUntilStill(item);
  }

  // How many visible items of that name are at or below item; the last one seen.
  static int countVisibleIn(QQuickItem* item, const QString& name, QQuickItem*& seen) {
    if (!item || !item->isVisible()) return 0;
    int count = 0;
    if (item->objectName() == name) {
      seen = item;
      ++count;
    }
    for (QQuickItem* child : item->childItems()) count += countVisibleIn(child, name, seen);
    return count;
  }
  // The one visible item of that name at or below item; none when several share it.
  static QQuickItem* findOnlyVisibleIn(QQuickItem* item, const QString& name) {
    QQuickItem* seen = nullptr;
    return countVisibleIn(item, name, seen) == 1 ? seen : nullptr;
  }

  // A left click at the item's middle, as the user makes it, once the item rests;
  // then everything runs for settleMs. A row with a name of its own that a list
  // rebuilt meanwhile (a sync round's notice remakes its delegates) is clicked
  // where it now shows, as the user would click the row they see.
  static void clickMiddle(QQuickView& view, QQuickItem* item, int settleMs) {
    const QString name = item->objectName();
    for (int tries = 0; !restsInView(item); ++tries) {
      item = name.isEmpty() || tries == 3 ? nullptr : findOnlyVisibleIn(view.contentItem(), name);
      if (!item) {
        ADD_FAILURE() << "the item to click went away while it moved";
        return;
      }
    }
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    settle(settleMs);
  }

  // Loads the whole frame into the view at the given width, shows it and lets it
  // build; call it under ASSERT_NO_FATAL_FAILURE.
  static void showApp(QQuickView& view, int width = 1280) {
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(0, 0, width, 720);
    view.setSource(QUrl(QStringLiteral("qrc:/Voma/features/shell/VomaApp.qml")));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    settle();
  }
};

}  // namespace voma::tests
