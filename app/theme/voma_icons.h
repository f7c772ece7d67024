#pragma once
// Icon glyphs as QML text: record icons of the duotone font by key, and the
// outline font's glyphs of the controls.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace voma {

class VomaIcons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString back READ back CONSTANT)
  Q_PROPERTY(QString close READ close CONSTANT)
  Q_PROPERTY(QString success READ success CONSTANT)
  Q_PROPERTY(QString failure READ failure CONSTANT)
  Q_PROPERTY(QString info READ info CONSTANT)
  Q_PROPERTY(QString grip READ grip CONSTANT)

 public:
  using QObject::QObject;

  static QString glyph(char32_t codePoint);

  // The primary and the secondary layer of a record icon.
  Q_INVOKABLE static QString duotone(const QString& key);
  Q_INVOKABLE static QString duotoneSecondary(const QString& key);
  // Any glyph by code point.
  Q_INVOKABLE static QString codePoint(int codePoint);

  static QString back();
  static QString close();
  static QString success();
  static QString failure();
  static QString info();
  static QString grip();
};

}  // namespace voma
