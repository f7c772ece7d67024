/*
 * Gives the screens their shared moves: running the event loop for a set time, evaluating script
 * in an object's own QML context, and looking things up by object name. One lookup follows QObject
 * parentage from the root object, the other walks the visual tree from the window's content item.
 */
#include "tools/shot_steps.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDebug>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include "tests/event_pump.h"

namespace voma::shots {

void settleShot(int ms) { pumpEventsFor(ms); }

void evaluateIn(QObject* scope, const QString& script) {
  if (!scope) return;
  QQmlExpression expression(qmlContext(scope), scope, script);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
}

QObject* named(QQuickView& view, const char* name) {
  return view.rootObject()->findChild<QObject*>(QString::fromLatin1(name));
}

namespace {

QQuickItem* shownIn(QQuickItem* item, const QString& name) {
  // A hidden item ends the search of its whole branch, so nothing beneath it is matched even if
  // the name fits.
  if (!item || !item->isVisible()) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = shownIn(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

QQuickItem* shownItemNamed(QQuickView& view, const char* name) {
  return shownIn(view.contentItem(), QString::fromLatin1(name));
}

void restPointerOn(QQuickView& view, QQuickItem* item) {
  if (!item) return;
  view.show();
  // The item's place is read only after this wait, because the mapping needs a window that is on
  // screen and laid out.
  settleShot(300);
  // The offscreen screen moves its pointer as a mouse does, with the move events
  // that hover handlers follow.
  QCursor::setPos(view.mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint()));
}

}  // namespace voma::shots
