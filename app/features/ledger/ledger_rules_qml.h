#pragma once
// The ledger's drawing rules for QML: how long a block takes to open, and the
// side pane's width and share, which is kept for the process and shared by every
// ledger page.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace voma {

class LedgerRulesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LedgerRules)
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static int expansionMillis(double windowHeight);
  Q_INVOKABLE static double splitFraction();
  // Dragging the handle by dx changes the share; gives the share now.
  Q_INVOKABLE static double dragSplit(double bodyWidth, double dx);
  Q_INVOKABLE static double paneWidth(double bodyWidth, double fraction);
};

}  // namespace voma
