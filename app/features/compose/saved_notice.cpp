/*
 * Puts together the one-line text shown after saving: the word for the type, the amount, the
 * currency in brackets and, for a transfer with an incoming amount, the other side after an arrow.
 */
#include "features/compose/saved_notice.h"

#include "domain/amounts/amount_text.h"
#include "domain/money/currencies.h"
#include "l10n/app_localizations.h"

namespace voma {

QString noticeAmount(std::int64_t units, const std::string& currency) {
  if (currencyDecimals(currency) != 2) return QString::fromStdString(compactAmountUnits(units, currencyDecimals(currency)));
  const std::int64_t whole = units / 100;
  const std::int64_t cents = units % 100;
  QString text = QString::number(whole);
  // Padded to two digits: 1205 splits into 12 and 5 and reads "12.05", not "12.5".
  if (cents != 0) text += QStringLiteral(".%1").arg(cents < 0 ? -cents : cents, 2, 10, QLatin1Char('0'));
  return text;
}

QString typeWord(TxType type, const AppLocalizations& t) {
  switch (type) {
    case TxType::expense:
      return t.pick("Expense", "Расход", "支出");
    case TxType::income:
      return t.pick("Income", "Доход", "收入");
    case TxType::transfer:
      return t.pick("Transfer", "Перевод", "转账");
  }
  return {};
}

QString savedNotice(const SavedEntry& e, const AppLocalizations& t) {
  // Starts with the bracket that closes the last currency, whichever side that is. In "1000(CNY) →
  // 140(USD) saved" the arrow piece closes the first one.
  const QString ending = t.pick(") saved", ") записано", ") 已记");
  QString text = typeWord(e.type, t) + QLatin1Char(' ') + noticeAmount(e.units, e.currency) + QLatin1Char('(') +
                 QString::fromStdString(e.currency);
  if (e.type == TxType::transfer && e.incomingUnits) {
    text += QStringLiteral(") → ") + noticeAmount(*e.incomingUnits, e.toCurrency) + QLatin1Char('(') +
            QString::fromStdString(e.toCurrency);
  }
  return text + ending;
}

}  // namespace voma
