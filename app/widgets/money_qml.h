#pragma once
// The money formatters for QML.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace voma {

class MoneyQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Money)
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE static QString formatMoney(qint64 cents, const QString& locale, bool withCode,
                                         const QString& currency, int decimals);
  Q_INVOKABLE static QString formatPlainMoney(qint64 cents, const QString& locale, int decimals);
  // The minor-unit decimals of a currency code, from the currency table.
  Q_INVOKABLE static int currencyDecimals(const QString& currency);
  // Flag, name in the locale's language and code, as the currency rows show it.
  Q_INVOKABLE static QString currencyLabel(const QString& currency, const QString& locale);
};

}  // namespace voma
