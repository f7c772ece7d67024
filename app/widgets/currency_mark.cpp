/*
 * Looks a currency up by its code and fills the picture or the flag, not both; one with an icon
 * gets no flag even when its file is missing.
 */
#include "widgets/currency_mark.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "domain/money/currencies.h"

namespace voma {

CurrencyMark currencyMark(const QString& code, const QString& assetsFolder) {
  CurrencyMark mark;
  const WorldCurrency* currency = currencyByCode(code.toStdString());
  if (!currency) return mark;
  if (currency->iconAsset) {
    // The table names "assets/crypto/btc.svg"; the assets folder is "assets" itself.
    QString relative = QString::fromUtf8(currency->iconAsset->data(), static_cast<int>(currency->iconAsset->size()));
    // Leaves "crypto/btc.svg"; without a slash indexOf gives -1 and nothing is removed.
    relative.remove(0, relative.indexOf(QLatin1Char('/')) + 1);
    const QString path = QDir(assetsFolder).filePath(relative);
    if (QFileInfo(path).isFile()) mark.picture = QUrl::fromLocalFile(path).toString();
    return mark;
  }
  mark.flag = QString::fromUtf8(currency->flag.data(), static_cast<int>(currency->flag.size()));
  return mark;
}

}  // namespace voma
