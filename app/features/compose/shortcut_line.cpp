/*
 * Builds a shortcut's detail line from its type word and the names that are known, keeping a
 * transfer's two titles apart from the text.
 */
#include "features/compose/shortcut_line.h"

#include <QStringList>

#include "features/compose/saved_notice.h"
#include "l10n/app_localizations.h"

namespace voma {

ShortcutLine shortcutLine(TxType type, const QString& categoryName, const QString& fromTitle, const QString& toTitle,
                          const AppLocalizations& texts) {
  ShortcutLine line;
  line.text = typeWord(type, texts);
  if (type == TxType::transfer) {
    line.transfer = true;
    line.from = fromTitle;
    line.to = toTitle;
    return line;
  }
  QStringList parts{line.text};
  // An empty name is left out before joining, so it leaves no doubled gap. toTitle plays no part
  // outside transfers.
  for (const QString& part : {categoryName, fromTitle}) {
    if (!part.isEmpty()) parts.push_back(part);
  }
  line.text = parts.join(QStringLiteral("  "));
  return line;
}

}  // namespace voma
