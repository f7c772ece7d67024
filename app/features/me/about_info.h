#pragma once
// What the about and legal pages show that is not a fixed text: the program's
// version, the licences of what it ships, and the maker's contact address, a
// setting of the build.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace voma {

class AboutInfo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Empty when the program does not know its version.
  Q_PROPERTY(QString version READ version CONSTANT)
  // {name, text} for each entry of the licence list, in its order.
  Q_PROPERTY(QVariantList licences READ licences CONSTANT)
  // Empty when the build names none.
  Q_PROPERTY(QString contactAddress READ contactAddress CONSTANT)

 public:
  explicit AboutInfo(QObject* parent = nullptr);

  QString version() const;
  QVariantList licences() const;
  QString contactAddress() const;

  // The part of a version text before any "+", trimmed ("1.1.5+51" gives "1.1.5").
  static QString shownVersion(const QString& version);

  // Opens a mail to the address; a link that cannot be opened does nothing.
  Q_INVOKABLE void mailContact() const;
};

}  // namespace voma
