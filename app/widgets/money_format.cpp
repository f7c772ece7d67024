/*
 * Turns integer amounts in a currency's smallest unit into text. Division and remainder split off
 * the fraction, so no floating-point rounding touches the amount. Up to two decimals the locale
 * decides the minus sign and the currency's side; with more, the sign is a plain hyphen and the
 * currency comes first.
 */
#include "widgets/money_format.h"

#include <QLocale>
#include <algorithm>

namespace voma {
namespace {

uint64_t magnitude(int64_t value) {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// 10^exponent; exponents beyond 19 do not fit and are held at 19.
uint64_t power10(int exponent) {
  uint64_t result = 1;
  for (int i = 0; i < std::min(exponent, 19); ++i) result *= 10;
  return result;
}

// The grouped whole part, the decimal separator and exactly `decimals` digits.
QString fixedMoney(uint64_t units, int decimals, const QLocale& locale) {
  const uint64_t per = power10(decimals);
  // Padding keeps the leading zeros: 1205 with two decimals splits into 12 and "05".
  const QString fraction = QString::number(units % per).rightJustified(decimals, QLatin1Char('0'));
  return locale.toString(static_cast<qulonglong>(units / per)) + locale.decimalPoint() + fraction;
}

// True when the locale writes the currency after the number (Russian).
bool currencyAfterNumber(const QLocale& locale) {
  // Formats a sample with "X" as the symbol and looks at which end it lands.
  return !locale.toCurrencyString(1.0, QStringLiteral("X")).startsWith(QLatin1Char('X'));
}

}  // namespace

QString fineMoney(uint64_t units, int decimals, const QString& locale) {
  const QLocale numbers(locale);
  const uint64_t per = power10(decimals);
  // Trailing zeros are then dropped down to two digits: 150000000 with eight decimals ends in
  // "50", and 123456789 keeps "23456789".
  QString fraction = QString::number(units % per).rightJustified(decimals, QLatin1Char('0'));
  while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  return numbers.toString(static_cast<qulonglong>(units / per)) + numbers.decimalPoint() + fraction;
}

QString formatPlainMoney(int64_t cents, const QString& locale, int decimals) {
  if (decimals > 2) {
    const QString text = fineMoney(magnitude(cents), decimals, locale);
    return cents < 0 ? QLatin1Char('-') + text : text;
  }
  const QLocale numbers(locale);
  // Two digits even when decimals is 0 or 1, so the amount is read as hundredths.
  const QString text = fixedMoney(magnitude(cents), 2, numbers);
  return cents < 0 ? numbers.negativeSign() + text : text;
}

QString formatMoney(int64_t cents, const QString& locale, bool withCode, const QString& currency, int decimals) {
  if (!withCode) return formatPlainMoney(cents, locale, decimals);
  const QString symbol = currency + QLatin1Char(' ');
  if (decimals > 2) {
    const QString text = symbol + fineMoney(magnitude(cents), decimals, locale);
    return cents < 0 ? QLatin1Char('-') + text : text;
  }
  const QLocale numbers(locale);
  const QString number = fixedMoney(magnitude(cents), 2, numbers);
  const QString text = currencyAfterNumber(numbers) ? number + QChar(0x00A0) + symbol : symbol + number;
  return cents < 0 ? numbers.negativeSign() + text : text;
}

}  // namespace voma
