/*
 * Hands QML's calls on to the free money and currency functions, converting strings to and from
 * the standard ones the currency table takes, and keeps no state.
 */
#include "widgets/money_qml.h"

#include "domain/money/currencies.h"

#include "widgets/money_format.h"

namespace voma {

QString MoneyQml::formatMoney(qint64 cents, const QString& locale, bool withCode, const QString& currency,
                              int decimals) {
  // An empty code becomes CNY here, because the default argument in money_format.h does not apply
  // once a currency is passed.
  return voma::formatMoney(cents, locale, withCode, currency.isEmpty() ? QStringLiteral("CNY") : currency, decimals);
}

QString MoneyQml::formatPlainMoney(qint64 cents, const QString& locale, int decimals) {
  return voma::formatPlainMoney(cents, locale, decimals);
}

int MoneyQml::currencyDecimals(const QString& currency) {
  return voma::currencyDecimals(currency.toStdString());
}

QString MoneyQml::currencyLabel(const QString& currency, const QString& locale) {
  return QString::fromStdString(voma::currencyLabel(currency.toStdString(), locale.toStdString()));
}

}  // namespace voma
