#pragma once
// Small steps the screens of the shots program share: letting the window run a
// while, running JavaScript in an item's scope (errors are printed), and finding
// an object or a shown item by its name.
#include <QObject>
#include <QQuickView>
#include <QString>

namespace voma::shots {

void settleShot(int ms);
void evaluateIn(QObject* scope, const QString& script);
QObject* named(QQuickView& view, const char* name);
// Pages a stack shows are no object children of it: these are found in the item tree.
QQuickItem* shownItemNamed(QQuickView& view, const char* name);

}  // namespace voma::shots
