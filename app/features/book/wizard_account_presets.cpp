/*
 * Builds the starter accounts of a new book from one template, so that they differ only in type,
 * name and icon. Names are picked in the language of the given texts and stored as plain strings,
 * so a later language change does not rename them.
 */
#include "features/book/wizard_account_presets.h"

#include "l10n/app_localizations.h"

namespace voma {

std::vector<AccountDraft> wizardAccountPresets(BookScene scene, const AppLocalizations& t,
                                               const std::string& currency) {
  if (scene == BookScene::custom) return {};
  const auto draft = [&currency](AccountType type, const QString& name, const char* icon) {
    AccountDraft d;
    d.currency = currency;
    d.type = type;
    d.name = name.toStdString();
    d.icon = icon;
    // Marks the account as following the book's base currency, although a currency is also filled
    // in here.
    d.followsBook = true;
    return d;
  };
  return {draft(AccountType::cash, t.pick("Cash", "Наличные", "现金"), "coins"),
          draft(AccountType::debit, t.pick("Bank card", "Банковская карта", "银行卡"), "folder"),
          draft(AccountType::virtual_, t.pick("WeChat", "WeChat", "微信"), "wechat"),
          draft(AccountType::virtual_, t.pick("Alipay", "Alipay", "支付宝"), "alipay")};
}

}  // namespace voma
