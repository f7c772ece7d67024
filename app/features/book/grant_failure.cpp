/*
 * Joins a localized lead-in and the code that grantErrorCode gives for the word; each lead-in ends
 * in a space because nothing else separates them.
 */
#include "features/book/grant_failure.h"

#include "domain/sync/sync_words.h"
#include "l10n/app_localizations.h"

namespace voma {

QString grantFailureText(const AppLocalizations& t, const std::optional<std::string>& word) {
  return t.pick("The grant was not sent. Sync this ledger, then try again. ",
                "Доступ не отправлен. Сначала синхронизируйте книгу и повторите. ",
                "授权没有发出去。先同步这本账本，再试一次。 ") +
         QString::fromStdString(grantErrorCode(word));
}

}  // namespace voma
