/*
 * Checks what was typed for a new account and either reports the first obstacle or passes the
 * account on. It works in two modes: save adds the account to the open book through the state,
 * while saveDraft gives back a map for the wizard, whose drafts come in through the draft options.
 * Both settle the name and check merchant, name and opening amount before looking for a duplicate.
 * The type is held by name and turned into the enum at each use.
 */
#include "features/accounts/new_account_form.h"

#include <algorithm>

#include "domain/money/currencies.h"
#include "domain/money/opening_amount.h"
#include "domain/names/book_name.h"
#include "domain/common/white_space.h"
#include "domain/records/account_look.h"
#include "features/accounts/account_draft_map.h"
#include "features/accounts/account_notices.h"
#include "features/accounts/account_type_texts.h"
#include "features/book/merchants_model.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/typed_number_texts.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "domain/records/account_draft.h"

namespace voma {
namespace {

// An unknown or empty type name counts as cash, so the form has a valid type before one is chosen.
AccountType typeOf(const QString& name) { return accountTypeNamed(name).value_or(AccountType::cash); }

// A merchant named only in the wizard gets an id of its own until the book is made.
std::string freshDraftMerchantId(const std::vector<AccountDraft>& drafts) {
  // Takes the lowest free number: if the drafts use 1 and 2, the id ends in 3, and if they use 1
  // and 3, it ends in 2. The loop ends because the drafts are finite.
  for (int n = 1;; ++n) {
    const std::string id = "draft-merchant-" + std::to_string(n);
    const bool used = std::any_of(drafts.begin(), drafts.end(),
                                  [&](const AccountDraft& each) { return each.merchant && each.merchant->id == id; });
    if (!used) return id;
  }
}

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

// The prefix is needed because this method hides the free function of the same name; without it
// the call would not compile.
bool NewAccountForm::usesMerchant() const { return voma::usesMerchant(typeOf(type_)); }

QString NewAccountForm::bookCurrency() const {
  // The wizard's book does not exist yet, so its currency comes from the options and not from the
  // open book.
  if (drafting()) return draftOptions_.value("baseCurrency").toString();
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->book().baseCurrency) : QStringLiteral("CNY");
}

QString NewAccountForm::settleName(const QString& name) {
  // Trimmed before it is clamped, so that leading blanks do not use up the allowed length.
  return QString::fromStdString(clampAccountName(trimWhiteSpace(name.toStdString())));
}

QVariantMap NewAccountForm::merchant(const QString& id) const {
  const AppState* state = VomaScope::state();
  const std::optional<Merchant> found = state ? state->merchantById(id.toStdString()) : std::nullopt;
  // Without a state nothing is found, so the test stops before state is used. A merchant of
  // another book is treated as unknown.
  if (!found || found->bookId != state->currentBookId) return {};
  return {{"id", id}, {"name", QString::fromStdString(found->name)}, {"icon", QString::fromStdString(found->icon)}};
}

QStringList NewAccountForm::iconsFor(const QString& current) { return MerchantsModel::iconsFor(current); }

void NewAccountForm::setDraftOptions(const QVariantMap& options) {
  // Equal options are ignored, so writing the same map again sends no signal.
  if (options == draftOptions_) return;
  draftOptions_ = options;
  emit changed();
}

std::vector<AccountDraft> NewAccountForm::drafts() const {
  std::vector<AccountDraft> list;
  for (const QVariant& each : draftOptions_.value("drafts").toList()) {
    // Entries that cannot be read as a draft are left out, so positions in this list count the
    // readable ones.
    if (const std::optional<AccountDraft> draft = accountDraftOf(each.toMap())) list.push_back(*draft);
  }
  return list;
}

std::optional<std::size_t> NewAccountForm::editingIndex() const {
  // A missing index reads as -1, which means a new draft. With two drafts 0 and 1 are valid, and 2
  // gives none.
  const int index = draftOptions_.value("editing", -1).toInt();
  if (index < 0 || index >= static_cast<int>(drafts().size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

QVariantMap NewAccountForm::editingDraft() const {
  const std::optional<std::size_t> index = editingIndex();
  if (!index) return {};
  // Copied on purpose: drafts returns a temporary list, and a reference into it would dangle after
  // this line.
  const AccountDraft draft = drafts()[*index];
  // A draft that follows the book shows the book's present currency, whatever code it holds
  // itself. The opening text is then written for that same currency.
  const std::string currency = draft.followsBook ? bookCurrency().toStdString() : draft.currency;
  return {{"name", QString::fromStdString(draft.name)},
          {"opening", plainOpeningText(draft.openingCents, currency)},
          {"currency", QString::fromStdString(currency)},
          {"icon", QString::fromStdString(draft.icon)},
          {"merchantName", draft.merchant ? QString::fromStdString(draft.merchant->name) : QString()}};
}

// Returns the finished draft as a map, or an empty map after a refusal. The draft options are not
// changed here, so the caller has to put the result into its list.
QVariantMap NewAccountForm::saveDraft(const QString& typedName, const QString& opening, const QString& currency,
                                      const QString& merchantName, const QString& icon) {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const AccountType type = typeOf(type_);
  const std::string name = settleName(typedName).toStdString();
  const std::string merchantTyped(trimWhiteSpace(merchantName.toStdString()));
  if (voma::usesMerchant(type) && merchantTyped.empty()) {
    refuse(t.pick("Pick a merchant or customer first", "Сначала выберите контрагента или клиента", "先选一个商客"),
           "merchant");
    return {};
  }
  if (name.empty()) {
    refuse(enterAccountNameNotice(t), "name");
    return {};
  }
  // The opening text is checked before it is turned into units further down, with the same text
  // and currency, so a faulty amount never reaches the draft.
  const QString openingRefusal = openingFault(opening, currency);
  if (!openingRefusal.isEmpty()) {
    refuse(openingRefusal, "opening");
    return {};
  }
  const std::vector<AccountDraft> others = drafts();
  std::optional<Merchant> merchant;
  if (voma::usesMerchant(type)) {
    for (const AccountDraft& each : others) {
      // A merchant that a draft already names is reused with its id. A fresh id would make it a
      // second merchant, and the duplicate check, which is given the id, could not match the two.
      if (each.merchant && each.merchant->name == merchantTyped) merchant = each.merchant;
    }
    if (!merchant) {
      merchant = Merchant{};
      merchant->name = merchantTyped;
      merchant->id = freshDraftMerchantId(others);
    }
  }
  const std::optional<std::string> merchantId = merchant ? std::optional(merchant->id) : std::nullopt;
  // The list still holds the draft being edited, so its index goes along to tell it from the rest.
  if (draftNameTaken(others, editingIndex(), type, name, merchantId)) {
    refuse(duplicateNameNotice(t, type), "duplicate");
    return {};
  }
  AccountDraft draft;
  draft.type = type;
  draft.name = name;
  // An empty choice takes the icon of the type.
  draft.icon = icon.isEmpty() ? std::string(accountTypeLook(type).icon) : icon.toStdString();
  draft.currency = currency.toStdString();
  draft.openingCents = readOpeningAmount(opening.toStdString(), draft.currency).units;
  draft.merchant = merchant;
  // The currency is now the user's choice: a draft saved in USD stays in USD when the book's
  // currency changes afterwards.
  draft.followsBook = false;
  return accountDraftMap(draft);
}

QString NewAccountForm::openingFault(const QString& opening, const QString& currency) const {
  const OpeningAmount read = readOpeningAmount(opening.toStdString(), currency.toStdString());
  // An empty text means the amount is fine; both save paths rely on that.
  if (!read.fault) return {};
  return typedNumberFaultText(lookupAppLocalizations(localeName_), *read.fault, currency);
}

// Returns false so that save can report and leave in one statement. The second argument is a fixed
// key that names the cause, apart from the translated notice.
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
  const QString openingRefusal = openingFault(opening, currency);
  if (!openingRefusal.isEmpty()) return refuse(openingRefusal, "opening");
  // A missing state gives the same refusal as a missing right. This must stand before the name
  // check, which uses the state without testing it.
  if (!state || !state->members().managesBook(state->currentBookId)) return refuse(noPermissionNotice(t), "permission");
  if (state->setup().hasAccountName(merchant, name, type)) return refuse(duplicateNameNotice(t, type), "duplicate");
  // No icon is passed on as no value, not as an empty string, which leaves the choice to
  // addAccount.
  const std::optional<std::string> chosenIcon = icon.isEmpty() ? std::nullopt : std::optional(icon.toStdString());
  state->setup().addAccount(currency.toStdString(), chosenIcon, merchant, name,
                            readOpeningAmount(opening.toStdString(), currency.toStdString()).units, type);
  return true;
}

}  // namespace voma
