#pragma once
// Small steps the screens of the shots program share: letting the window run a
// while, running JavaScript in an item's scope (errors are printed), finding an
// object or a shown item by its name, and resting the pointer on an item.
#include <QObject>
#include <QQuickView>
#include <QString>

namespace voma::shots {

void settleShot(int ms);
void evaluateIn(QObject* scope, const QString& script);
QObject* named(QQuickView& view, const char* name);
// Pages a stack shows are no object children of it: these are found in the item tree.
QQuickItem* shownItemNamed(QQuickView& view, const char* name);
// Shows the window and rests the pointer on the middle of the item, as a user's
// hand does: the item's hover handlers (a tooltip, say) answer as they would.
void restPointerOn(QQuickView& view, QQuickItem* item);

}  // namespace voma::shots
