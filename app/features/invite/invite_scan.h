#pragma once
// What the invite scan page asks of a read text and of the open book: whether
// the text is a whole device card, and the book's cloud without its token, for
// the other device to add.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace voma {

class InviteScan : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static bool isDeviceCard(const QString& text);
  Q_INVOKABLE static QString notCardText(const QString& localeName);
  // Empty when the open book has no cloud to hand on.
  Q_INVOKABLE static QVariantMap joinOnlyCloud();
};

}  // namespace voma
