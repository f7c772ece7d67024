/*
 * Maps an account type to its title and hint in the chosen language, and a code name back to its
 * type. The two switches and the name table must keep step with the enum, so a new type needs an
 * entry in each.
 */
#include "features/accounts/account_type_texts.h"

#include "l10n/app_localizations.h"

namespace voma {

QString accountTypeTitle(const AppLocalizations& t, AccountType type) {
  // There is no default branch, which lets a compiler warn when a type has no title. A value
  // outside the enum falls through to the empty string below.
  switch (type) {
    case AccountType::cash:
      return t.pick("Cash", "Наличные", "现金账户");
    case AccountType::credit:
      return t.pick("Credit card", "Кредитная карта", "信用卡");
    case AccountType::debit:
      return t.pick("Savings", "Сбережения", "储蓄账户");
    case AccountType::invest:
      return t.pick("Investments", "Инвестиции", "投资账户");
    case AccountType::virtual_:
      return t.pick("Virtual", "Виртуальный", "虚拟账户");
    case AccountType::platform:
      return t.pick("Platform", "Платформа", "平台账户");
    case AccountType::liability:
      return t.pick("Liability", "Обязательство", "负债账户");
    case AccountType::receivable:
      return t.pick("Receivable", "Дебиторка", "债权账户");
  }
  return {};
}

QString accountTypeHint(const AppLocalizations& t, AccountType type) {
  switch (type) {
    case AccountType::cash:
      return t.pick("Cash on hand", "Наличные деньги", "现金账户");
    case AccountType::credit:
      return t.pick("Also for Huabei, Baitiao, and similar", "Также Huabei, Baitiao и похожие",
                    "蚂蚁花呗、京东白条也可以记在这里");
    case AccountType::debit:
      return t.pick("Bank savings account", "Сберегательный счёт", "储蓄账户");
    case AccountType::invest:
      return t.pick("Funds, stocks, and bank products", "Фонды, акции и банковские продукты", "基金、股票、银行理财");
    case AccountType::virtual_:
      return t.pick("Alipay, WeChat, and other virtual accounts", "Alipay, WeChat и другие виртуальные счета",
                    "支付宝、微信钱包、其他虚拟账户");
    case AccountType::platform:
      return t.pick("E-commerce platform balances", "Балансы на торговых площадках", "电商平台余额");
    case AccountType::liability:
      return t.pick("Payees you owe. Another account needs a different name.",
                    "Контрагенты, которым вы должны. Новый счёт — с другим названием.", "按商家记应付，名称不同即可再建");
    case AccountType::receivable:
      return t.pick("Payees who owe you. Another account needs a different name.",
                    "Контрагенты, которые должны вам. Новый счёт — с другим названием.", "按商家记应收，名称不同即可再建");
  }
  return {};
}

// Names are compared exactly, letter case included, and an unknown or empty name gives no type, so
// the caller decides what that means.
std::optional<AccountType> accountTypeNamed(const QString& name) {
  for (std::size_t i = 0; i < kAccountTypeNames.size(); ++i) {
    // The position in the table is cast straight to the enum, so the names must stand in the order
    // of the enum's values, counted from 0 without gaps. Swapping two names would silently swap
    // their types.
    if (name.toStdString() == kAccountTypeNames[i]) return static_cast<AccountType>(i);
  }
  return std::nullopt;
}

}  // namespace voma
