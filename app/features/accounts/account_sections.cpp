/*
 * Turns accounts into the nested lists and maps the page draws. The search narrows the accounts
 * first, then the types are walked in their fixed order and a type with accounts left gets a
 * section: plain rows, or merchant groups that hold such rows. The inputs are mostly references,
 * so what they refer to must outlive the call, while the result holds its own copies.
 */
#include "features/accounts/account_sections.h"

#include <QVariantMap>
#include <algorithm>

#include "domain/figures/account_totals.h"
#include "domain/figures/figures.h"
#include "domain/names/search_text.h"
#include "domain/records/account_look.h"
#include "features/accounts/account_type_texts.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

const Merchant* merchantNamed(const std::vector<Merchant>& merchants, const std::optional<std::string>& id) {
  // The pointer leads into the given vector and holds just while that vector is unchanged. No id
  // and an id that is not listed both give null, so callers need a fallback for either.
  if (!id) return nullptr;
  const auto found = std::find_if(merchants.begin(), merchants.end(), [&](const Merchant& each) { return each.id == *id; });
  return found == merchants.end() ? nullptr : &*found;
}

QVariantMap accountRow(const Account& account, const AccountSectionInputs& in) {
  const auto found = in.balances.find(account.id);
  // An account that has no entry in the balances counts with its opening amount.
  const std::int64_t balance = found == in.balances.end() ? account.openingCents : found->second;
  QVariantMap row{{"id", QString::fromStdString(account.id)},
                  {"name", QString::fromStdString(account.name)},
                  {"icon", QString::fromStdString(account.icon)},
                  {"color", static_cast<double>(account.color)},
                  {"hidden", account.hidden},
                  {"currency", QString::fromStdString(account.currency)},
                  {"cents", static_cast<double>(balance)}};
  // An approximate base amount is added for a foreign currency alone, and left out when the
  // conversion gives nothing, so a reader of the row must cope with the key being absent.
  if (account.currency != in.baseCurrency) {
    if (const auto approx = toBaseUnits(balance, account.currency, in.baseCurrency, in.fx)) {
      row.insert("approx", static_cast<double>(*approx));
    }
  }
  return row;
}

QVariantList rowsOf(const std::vector<Account>& accounts, const AccountSectionInputs& in) {
  QVariantList rows;
  for (const Account& account : accounts) rows.append(accountRow(account, in));
  return rows;
}

QVariantMap groupCard(AccountType type, const std::vector<Account>& accounts, const AccountSectionInputs& in,
                      const AppLocalizations& texts) {
  // The accounts must not be empty. The first one stands for the group: it gives the merchant, the
  // colour and, when no merchant is found, the icon.
  const Account& first = accounts.front();
  const Merchant* merchant = merchantNamed(in.merchants, first.merchantId);
  const QString merchantId = QString::fromStdString(first.merchantId.value_or(""));
  QVariantMap group{
      {"key", "merchant-" + QString::fromStdString(std::string(accountTypeName(type))) + "-" + merchantId},
      {"merchantId", merchantId},
      {"title", merchant ? QString::fromStdString(merchant->name)
                         : texts.pick("Merchants & customers", "Контрагенты и клиенты", "商家与客户")},
      {"icon", QString::fromStdString(merchant ? merchant->icon : first.icon)},
      {"color", static_cast<double>(first.color)},
      {"rows", rowsOf(accounts, in)},
      {"hasSum", false}};
  // When balances are not to be seen or the sum has no value, the group goes out with hasSum false
  // and without the sum and approximate keys.
  if (!in.seesBalance) return group;
  const GroupSum sum = merchantGroupSum(accounts, in.balances, in.baseCurrency, in.fx);
  if (!sum.units) return group;
  group.insert("hasSum", true);
  group.insert("sum", static_cast<double>(*sum.units));
  group.insert("approximate", sum.approximate);
  return group;
}

QVariantList merchantGroups(AccountType type, const std::vector<Account>& accounts, const AccountSectionInputs& in,
                            const AppLocalizations& texts) {
  // The map sorts by merchant id, so this list remembers the order of first appearance. Accounts
  // of merchants B, A, B give group B with two accounts, then group A with one. Accounts without a
  // merchant share the empty key and form a group of their own.
  std::vector<std::optional<std::string>> order;
  std::map<std::optional<std::string>, std::vector<Account>> byMerchant;
  for (const Account& account : accounts) {
    auto& group = byMerchant[account.merchantId];
    // This must be tested before the account is added: an empty group means its key has just been
    // created.
    if (group.empty()) order.push_back(account.merchantId);
    group.push_back(account);
  }
  QVariantList groups;
  for (const auto& key : order) groups.append(groupCard(type, byMerchant[key], in, texts));
  return groups;
}

}  // namespace

std::vector<Account> accountsMatching(const std::vector<Account>& accounts, const std::vector<Merchant>& merchants,
                                      const std::string& query) {
  if (query.empty()) return accounts;
  const std::string normalised = normaliseSearchQuery(query);
  std::vector<Account> kept;
  for (const Account& account : accounts) {
    // The merchant's name counts just for types that use one; a merchant id on another type is
    // ignored by the search.
    const Merchant* merchant = usesMerchant(account.type) ? merchantNamed(merchants, account.merchantId) : nullptr;
    if (matchesNormalisedSearch(account.name, normalised) ||
        (merchant && matchesNormalisedSearch(merchant->name, normalised))) {
      kept.push_back(account);
    }
  }
  return kept;
}

QVariantList accountSections(const AccountSectionInputs& in, const AppLocalizations& texts) {
  const std::vector<Account> shown = accountsMatching(in.accounts, in.merchants, in.query);
  QVariantList sections;
  for (AccountType type : kAccountTypesInOrder) {
    std::vector<Account> ofType;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(ofType),
                 [&](const Account& each) { return each.type == type; });
    if (ofType.empty()) continue;
    QVariantMap section{{"type", QString::fromStdString(std::string(accountTypeName(type)))},
                        {"title", accountTypeTitle(texts, type)},
                        {"merchant", usesMerchant(type)}};
    // A section carries either groups or rows, never both, and its merchant flag tells which key
    // to read.
    if (usesMerchant(type)) {
      section.insert("groups", merchantGroups(type, ofType, in, texts));
    } else {
      section.insert("rows", rowsOf(ofType, in));
    }
    sections.append(section);
  }
  return sections;
}

}  // namespace voma
