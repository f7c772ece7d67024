/*
 * Words the refusals of the account forms in the reader's language, with the English, Russian and
 * Chinese variants side by side.
 */
#include "features/accounts/account_notices.h"

#include "l10n/app_localizations.h"
#include "l10n/shared_texts.h"

namespace voma {

QString enterAccountNameNotice(const AppLocalizations& t) {
  return t.pick("Enter an account name", "Введите название счёта", "请输入账户名称");
}

QString noPermissionNotice(const AppLocalizations& t) {
  const SharedText* text = findSharedText("noPermission");
  return t.pick(text->en, text->ru, text->zh);
}

QString duplicateNameNotice(const AppLocalizations& t, AccountType type) {
  // For these types a name clashes just within one merchant, so two merchants may each have an
  // account of the same name.
  if (usesMerchant(type)) {
    return t.pick("This merchant or customer already has an account with that name",
                  "У этого контрагента или клиента уже есть счёт с таким названием", "这个商客已有同名账户");
  }
  return t.pick("An account with this name already exists", "Счёт с таким названием уже есть", "已有同名账户");
}

}  // namespace voma
