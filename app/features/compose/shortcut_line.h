#pragma once
// The detail line under a shortcut's name: a transfer shows its type and the two
// account titles (an arrow only when both are known); an expense or income its
// type, then the category and the account, two blanks apart, leaving out what is
// unknown.
#include <QString>

#include "domain/records/tx.h"

namespace voma {

struct AppLocalizations;

struct ShortcutLine {
  QString text;  // the whole line, or a transfer's type label
  bool transfer = false;
  QString from, to;  // a transfer's account titles, empty when unknown
  bool operator==(const ShortcutLine&) const = default;
};

ShortcutLine shortcutLine(TxType type, const QString& categoryName, const QString& fromTitle, const QString& toTitle,
                          const AppLocalizations& texts);

}  // namespace voma
