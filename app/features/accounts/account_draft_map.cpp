/*
 * Turns account drafts into Qt maps and back, and writes an opening amount as editable text.
 * accountDraftMap and accountDraftOf must agree on keys and value types, so a field added to one
 * needs its match in the other.
 */
#include "features/accounts/account_draft_map.h"

#include <QVariantList>
#include <cstdlib>

#include "domain/money/currencies.h"
#include "domain/records/account.h"
#include "features/accounts/account_type_texts.h"

namespace voma {

// The optional merchant is flattened into three keys, all empty strings when there is none.
QVariantMap accountDraftMap(const AccountDraft& draft) {
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  return {{"type", text(std::string(accountTypeName(draft.type)))},
          {"name", text(draft.name)},
          {"icon", text(draft.icon)},
          {"currency", text(draft.currency)},
          {"openingCents", static_cast<qint64>(draft.openingCents)},
          {"merchantId", draft.merchant ? text(draft.merchant->id) : QString()},
          {"merchantName", draft.merchant ? text(draft.merchant->name) : QString()},
          {"merchantIcon", draft.merchant ? text(draft.merchant->icon) : QString()},
          {"followsBook", draft.followsBook}};
}

std::optional<AccountDraft> accountDraftOf(const QVariantMap& map) {
  // The type is checked first because it alone can reject a map; other missing keys fall back to
  // empty text, 0 or false.
  const std::optional<AccountType> type = accountTypeNamed(map.value("type").toString());
  if (!type) return std::nullopt;
  const auto text = [&](const char* key) { return map.value(key).toString().toStdString(); };
  AccountDraft draft;
  draft.type = *type;
  draft.name = text("name");
  draft.icon = text("icon");
  draft.currency = text("currency");
  draft.openingCents = map.value("openingCents").toLongLong();
  draft.followsBook = map.value("followsBook").toBool();
  // An empty id stands for no merchant, which is how accountDraftMap writes it; a name or icon
  // without an id is dropped.
  if (!text("merchantId").empty()) {
    Merchant merchant;
    merchant.id = text("merchantId");
    merchant.name = text("merchantName");
    merchant.icon = text("merchantIcon");
    draft.merchant = merchant;
  }
  return draft;
}

QVariantMap accountDraftOptionsMap(const std::string& baseCurrency, const std::vector<AccountDraft>& drafts,
                                   int editing) {
  QVariantList list;
  for (const AccountDraft& draft : drafts) list.append(accountDraftMap(draft));
  return {{"baseCurrency", QString::fromStdString(baseCurrency)}, {"drafts", list}, {"editing", editing}};
}

// Zero gives an empty string, not "0.00".
QString plainOpeningText(std::int64_t cents, const std::string& currency) {
  if (cents == 0) return {};
  const int decimals = currencyDecimals(currency);
  // The sign is taken off here and put back at the end, so that the padding zeros land behind it.
  QString digits = QString::number(std::llabs(cents));
  if (decimals > 0) {
    // Padding to one digit more than the decimals leaves a digit before the point: with two
    // decimals, 5 becomes "005" and then "0.05". A currency without decimals skips this and keeps
    // its bare digits.
    digits = digits.rightJustified(decimals + 1, QLatin1Char('0'));
    digits.insert(digits.size() - decimals, QLatin1Char('.'));
  }
  return cents < 0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace voma
