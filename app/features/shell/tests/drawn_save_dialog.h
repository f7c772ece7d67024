#pragma once
// Qt's own save dialog, drawn where the system offers none, used as the user
// uses it: the dialog a page opens from a button, its name field typed over and
// its accepting button pressed.
#include <QByteArray>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <functional>

#include "tests/event_pump.h"

namespace voma::tests {

// The save dialog declared beside the button: a child of one of its visual or
// owning ancestors (a popup owns what it declares). A page may declare a dialog
// that picks files there too.
inline QObject* saveDialogBeside(QQuickItem* button) {
  constexpr int kSaveFile = 2;  // FileDialog.SaveFile
  const auto among = [](QObject* at) -> QObject* {
    for (QObject* each : at->children()) {
      if (QByteArray(each->metaObject()->className()).contains("FileDialog") &&
          each->property("fileMode").toInt() == kSaveFile) {
        return each;
      }
    }
    return nullptr;
  };
  for (QQuickItem* at = button; at; at = at->parentItem()) {
    if (QObject* found = among(at)) return found;
  }
  for (QObject* at = button; at; at = at->parent()) {
    if (QObject* found = among(at)) return found;
  }
  return nullptr;
}

// Types name over the open dialog's suggestion and presses "Save"; whether the
// button was found. nameField is the dialog's name field; click clicks an item
// as the user does.
inline bool typeNameAndSave(QQuickView& view, QQuickItem* nameField, const QString& name,
                            const std::function<void(QQuickItem*)>& click) {
  click(nameField);
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_Backspace);
  for (const QChar c : name) QTest::keyClick(&view, c.toLatin1());
  pumpEventsFor(100);
  QQuickItem* popup = nameField;
  while (popup->parentItem() && !QByteArray(popup->metaObject()->className()).contains("Popup")) {
    popup = popup->parentItem();
  }
  std::function<QQuickItem*(QQuickItem*)> acceptButton = [&](QQuickItem* at) -> QQuickItem* {
    const QString text = at->property("text").toString();
    if (at->inherits("QQuickAbstractButton") && (text == "Open" || text == "Save")) return at;
    for (QQuickItem* child : at->childItems()) {
      if (QQuickItem* found = acceptButton(child)) return found;
    }
    return nullptr;
  };
  QQuickItem* accept = acceptButton(popup);
  if (!accept) return false;
  click(accept);
  return true;
}

}  // namespace voma::tests
