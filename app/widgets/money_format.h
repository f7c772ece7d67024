#pragma once
// Money as text. Amounts are integer minor units; the caller passes the currency's
// number of decimals (8 for BTC and ETH, 2 for every other code). Separators and
// the place of the currency code come from the locale ("en", "ru" or "zh").
#include <QString>
#include <cstdint>

namespace voma {

// Without the code. Two-decimal currencies (and no currency) use "#,##0.00";
// eight-decimal ones keep between 2 and all their decimals.
QString formatPlainMoney(int64_t cents, const QString& locale, int decimals = 2);

// With the code when withCode is set ("CNY 1,234.56", "1 234,56 CNY " in Russian,
// "-ETH 2.50"); otherwise the plain form.
QString formatMoney(int64_t cents, const QString& locale, bool withCode, const QString& currency = QStringLiteral("CNY"),
                    int decimals = 2);

// A non-negative amount of a currency with more than two decimals: the grouped
// whole part, the decimal separator, and the fraction without trailing zeros
// beyond the second digit.
QString fineMoney(uint64_t units, int decimals, const QString& locale);

}  // namespace voma
