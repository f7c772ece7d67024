#pragma once
// The small decisions of the frame's controls, for QML: count badge labels, what
// a cover tile shows, the drawer's width and the crop page's temporary folder.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace voma {

class FrameKit : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QString badgeLabel(int count);
  Q_INVOKABLE static QString firstGrapheme(const QString& text);
  Q_INVOKABLE static QString coverSource(const QString& path);
  // The book drawer: 360 px with elevation in the wide layout, 80 % of the window without.
  Q_INVOKABLE static double drawerWidth(double windowWidth);
  Q_INVOKABLE static int drawerElevation(double windowWidth);
  // The local path of a file URL a file dialog gave.
  Q_INVOKABLE static QString localPath(const QUrl& url);
};

}  // namespace voma
