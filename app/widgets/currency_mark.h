#pragma once
// How a currency is marked: a crypto currency by its picture among the
// application's assets, any other by its flag emoji.
#include <QString>

namespace voma {

struct CurrencyMark {
  QString picture;  // a file URL, or empty
  QString flag;     // the flag emoji, or empty
};

// Nothing for an unknown code, or for a crypto currency whose picture is missing.
CurrencyMark currencyMark(const QString& code, const QString& assetsFolder);

}  // namespace voma
