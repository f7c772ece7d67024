#include "features/accounts/new_account_form.h"

#include "domain/money/currencies.h"
#include "domain/money/opening_amount.h"
#include "domain/names/book_name.h"
#include "domain/common/white_space.h"
#include "domain/records/account_look.h"
#include "features/accounts/account_notices.h"
#include "features/accounts/account_type_texts.h"
#include "features/book/merchants_model.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

AccountType typeOf(const QString& name) { return accountTypeNamed(name).value_or(AccountType::cash); }

}  // namespace

NewAccountForm::NewAccountForm(QObject* parent) : QObject(parent) {}

QVariantList NewAccountForm::typeRows() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  QVariantList rows;
  for (AccountType type : kAccountTypesInOrder) {
    const AccountLook look = accountTypeLook(type);
    rows.append(QVariantMap{{"type", QString::fromStdString(std::string(accountTypeName(type)))},
                            {"title", accountTypeTitle(t, type)},
                            {"hint", accountTypeHint(t, type)},
                            {"icon", QString::fromStdString(std::string(look.icon))},
                            {"color", static_cast<double>(look.color)}});
  }
  return rows;
}

QString NewAccountForm::typeTitle() const { return accountTypeTitle(lookupAppLocalizations(localeName_), typeOf(type_)); }

QString NewAccountForm::typeIcon() const { return QString::fromStdString(std::string(accountTypeLook(typeOf(type_)).icon)); }

double NewAccountForm::typeColor() const { return static_cast<double>(accountTypeLook(typeOf(type_)).color); }

bool NewAccountForm::usesMerchant() const { return voma::usesMerchant(typeOf(type_)); }

QString NewAccountForm::bookCurrency() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->book().baseCurrency) : QStringLiteral("CNY");
}

QString NewAccountForm::settleName(const QString& name) {
  return QString::fromStdString(clampAccountName(trimWhiteSpace(name.toStdString())));
}

QVariantMap NewAccountForm::merchant(const QString& id) const {
  const AppState* state = VomaScope::state();
  const std::optional<Merchant> found = state ? state->merchantById(id.toStdString()) : std::nullopt;
  if (!found || found->bookId != state->currentBookId) return {};
  return {{"id", id}, {"name", QString::fromStdString(found->name)}, {"icon", QString::fromStdString(found->icon)}};
}

QStringList NewAccountForm::iconsFor(const QString& current) { return MerchantsModel::iconsFor(current); }

bool NewAccountForm::refuse(const QString& notice, const QString& why) {
  emit refused(notice, why);
  return false;
}

bool NewAccountForm::save(const QString& typedName, const QString& opening, const QString& currency,
                          const QString& merchantId, const QString& icon) {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const AccountType type = typeOf(type_);
  const std::string name = settleName(typedName).toStdString();
  const std::optional<std::string> merchant =
      voma::usesMerchant(type) && !merchantId.isEmpty() ? std::optional(merchantId.toStdString()) : std::nullopt;
  AppState* state = VomaScope::state();
  if (voma::usesMerchant(type) && !merchant) {
    return refuse(t.pick("Pick a merchant or customer first", "Сначала выберите контрагента или клиента",
                         "先选一个商客"),
                  "merchant");
  }
  if (name.empty()) return refuse(enterAccountNameNotice(t), "name");
  if (!state || !state->members().managesBook(state->currentBookId)) return refuse(noPermissionNotice(t), "permission");
  if (state->setup().hasAccountName(merchant, name, type)) return refuse(duplicateNameNotice(t, type), "duplicate");
  const std::optional<std::string> chosenIcon = icon.isEmpty() ? std::nullopt : std::optional(icon.toStdString());
  state->setup().addAccount(currency.toStdString(), chosenIcon, merchant, name,
                            openingUnits(opening.toStdString(), currency.toStdString()), type);
  return true;
}

}  // namespace voma
