/*
 * Supplies the refusal text for set-up changes in the language of the given texts.
 */
#include "features/book/setup_refusal.h"

#include "l10n/app_localizations.h"

namespace voma {

QString setupRefusedNotice(const AppLocalizations& texts) {
  return texts.pick("Not saved: you no longer manage this book.",
                    "Не сохранено: вы больше не управляете этой книгой.", "未保存：你已不能管理这个账本。");
}

}  // namespace voma
