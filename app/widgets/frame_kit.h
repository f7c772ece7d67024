#pragma once
// The small decisions of the frame's controls, for QML: count badge labels, what
// a cover tile shows, the drawer's width, where the notices lie and the crop
// page's temporary folder.
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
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
  // The app bar: its leading control ("given", "close", "back", "none") and title spacing.
  Q_INVOKABLE static QString appBarLeading(bool leadingGiven, bool implyLeading, bool canDismiss, bool inPanel);
  Q_INVOKABLE static double appBarTitleSpacing(const QString& leading);
  // Where the notices lie across root's top, clear of the bar actions in the band
  // down to bandBottom: { x, width } in root's coordinates.
  Q_INVOKABLE static QVariantMap noticeSpan(QQuickItem* root, double bandBottom);
  // A currency's mark: { picture: file URL or "", flag: emoji or "" }.
  Q_INVOKABLE static QVariantMap currencyMark(const QString& code);
  // A checkbox's value after a tap: true, false, or null for a mixed tristate box.
  Q_INVOKABLE static QVariant nextCheckValue(const QVariant& value, bool tristate);
};

}  // namespace voma
