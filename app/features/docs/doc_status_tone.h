#pragma once
// The colours of documents as QML draws them: the status tag's text and two
// colours, and the colour of an amount by kind.
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace voma {

class DocStatusTone : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // status: a record word ("pending", "done", "rejected", "returned", "voided").
  Q_INVOKABLE static QString label(const QString& status, const QString& localeName);
  Q_INVOKABLE static QColor background(const QString& status, bool dark);
  Q_INVOKABLE static QColor foreground(const QString& status, bool dark);
  // The colour of a document amount by the kind's record word.
  Q_INVOKABLE static QColor amountColor(const QString& kind, bool dark);
};

}  // namespace voma
