#pragma once
// Opens a file dialog only when it can be shown. Where the system offers no file
// dialog of its own, Qt draws one from QML parts of its installation, and opening a
// dialog whose parts failed to load brings the whole program down (the typed entry
// with it). The guard compiles those parts first; when one is missing it logs why
// and shows a failure notice instead, and nothing opens.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;

namespace voma {

class FileDialogGuard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit FileDialogGuard(QObject* parent = nullptr) : QObject(parent) {}

  // What keeps the engine's file dialogs from loading; empty when they can open.
  static QString problemIn(QQmlEngine& engine);
  // Opens the dialog (a FileDialog of QtQuick.Dialogs); or tells the user it
  // cannot open and answers false.
  Q_INVOKABLE bool open(QObject* dialog);

 private:
  std::optional<QString> problem_;  // checked once per engine
};

}  // namespace voma
