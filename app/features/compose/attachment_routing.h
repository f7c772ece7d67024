#pragma once
// Where QML opens an attachment of a list, decided by its name and type alone.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace voma {

class AttachmentRouting : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // file: a map with name and mime. "viewer", "document" or "elsewhere".
  Q_INVOKABLE static QString routeOf(const QVariantMap& file);
};

}  // namespace voma
