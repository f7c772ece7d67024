#pragma once
// Small steps the screens of the shots program share: letting the window run a
// while, running JavaScript in an item's scope (errors are printed), and finding
// an object by its name.
#include <QObject>
#include <QQuickView>
#include <QString>

namespace voma::shots {

void settleShot(int ms);
void evaluateIn(QObject* scope, const QString& script);
QObject* named(QQuickView& view, const char* name);

}  // namespace voma::shots
