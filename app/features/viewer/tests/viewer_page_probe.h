/*
 * Drives the page from outside: open() loads the QML and hands over the path, waitForStatus()
 * polls the controller while events run, and item() searches the visual tree by object name. Call
 * open() first and go on only if it returned true, since the other methods use the root object
 * without checking it.
 */
#pragma once
// Loads the viewer page in a window, points it at a file and finds its parts,
// for the tests of the page with and without its web engine.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QString>

#include <functional>
#include <memory>
#include "tests/event_pump.h"

namespace voma::tests {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// limit of 0.
inline bool waitFor(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    pumpEvents(20);
  }
  return true;
}

inline QQuickItem* itemNamed(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = itemNamed(child, name)) return found;
  }
  return nullptr;
}

struct ViewerPageProbe {
  std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();

  bool open(const QString& path) {
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1000, 760);
    view->setSource(QUrl(QStringLiteral("qrc:/Voma/features/viewer/DocumentViewerPage.qml")));
    if (view->status() != QQuickView::Ready) return false;
    view->show();
    // The root object exists only once the source is Ready, so the path comes last.
    view->rootObject()->setProperty("filePath", path);
    return true;
  }
  QObject* controller() const { return qvariant_cast<QObject*>(view->rootObject()->property("controller")); }
  QString status() const { return controller()->property("status").toString(); }
  QQuickItem* item(const char* name) const { return itemNamed(view->rootObject(), QString::fromLatin1(name)); }
  // Stops early on "failed", then compares again, so only the wanted status gives true.
  bool waitForStatus(const char* wanted, int limitMs) const {
    return waitFor([&] { return status() == QLatin1String(wanted) || status() == QLatin1String("failed"); }, limitMs) &&
           status() == QLatin1String(wanted);
  }
};

}  // namespace voma::tests
