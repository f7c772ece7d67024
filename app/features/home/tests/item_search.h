#pragma once
// Finds items of a view by object name through the item tree, which also holds
// list delegates and what sheets and dialogs show above the page.
#include <QQuickItem>
#include <QQuickView>

namespace voma::tests {

inline QQuickItem* namedUnder(QQuickItem* item, const char* name) {
  if (item->objectName() == QLatin1String(name)) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = namedUnder(child, name)) return found;
  }
  return nullptr;
}

inline QQuickItem* named(QQuickView& view, const char* name) { return namedUnder(view.contentItem(), name); }

// How many visible items of that name stand under the item.
inline int visibleNamed(QQuickItem* item, const char* name) {
  int found = item->isVisible() && item->objectName() == QLatin1String(name) ? 1 : 0;
  for (QQuickItem* child : item->childItems()) found += visibleNamed(child, name);
  return found;
}

// Every visible text under the item, in tree order.
inline void textsUnder(QQuickItem* item, QStringList& texts) {
  if (!item->isVisible()) return;
  if (item->inherits("QQuickText")) texts << item->property("text").toString();
  for (QQuickItem* child : item->childItems()) textsUnder(child, texts);
}

}  // namespace voma::tests
