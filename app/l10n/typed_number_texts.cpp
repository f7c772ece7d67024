/*
 * Turns the fault found in a typed number into one sentence in the language of the given text set.
 */
#include "l10n/typed_number_texts.h"

#include "domain/money/currencies.h"

namespace voma {

QString typedNumberFaultText(const AppLocalizations& t, TypedNumberFault fault, const QString& currency) {
  switch (fault) {
    case TypedNumberFault::unreadable:
      return t.pick(QStringLiteral("Can't read this number: use digits with one decimal point or comma"),
                    QStringLiteral("Не удалось прочитать число: используйте цифры и одну точку или запятую"),
                    QStringLiteral("无法识别这个数字：请只用数字和一个小数点或逗号"));
    case TypedNumberFault::notAboveZero:
      return t.pick(QStringLiteral("The rate must be above 0"), QStringLiteral("Курс должен быть больше 0"),
                    QStringLiteral("汇率必须大于 0"));
    case TypedNumberFault::tooManyDecimals: {
      const int decimals = currencyDecimals(currency.toStdString());
      // The variant is picked first and filled afterwards; arg() replaces the lowest marker left,
      // so the currency must come before the count. With "USD" and 2 the English text reads "USD
      // keeps at most 2 decimal places".
      return t.pick(QStringLiteral("%1 keeps at most %2 decimal places"),
                    QStringLiteral("В %1 не больше %2 знаков после запятой"),
                    QStringLiteral("%1 最多保留 %2 位小数"))
          .arg(currency)
          .arg(decimals);
    }
    case TypedNumberFault::tooLarge:
      return t.pick(QStringLiteral("This number is too large"), QStringLiteral("Слишком большое число"),
                    QStringLiteral("数字太大"));
  }
  // Reached only by a value outside the cases above, which gives an empty text.
  return {};
}

}  // namespace voma
