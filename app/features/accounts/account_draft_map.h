#pragma once
// Account drafts as the pages hand them around: the create-book wizard gives the
// account form its draft options as a map, and the form answers a draft map.
#include <QVariantMap>
#include <optional>

#include "domain/records/account_draft.h"

namespace voma {

// {type, name, icon, currency, openingCents, merchantId, merchantName, merchantIcon, followsBook}
QVariantMap accountDraftMap(const AccountDraft& draft);
// None when the map names no known account type.
std::optional<AccountDraft> accountDraftOf(const QVariantMap& map);

// {baseCurrency, drafts, editing}: `editing` is the edited draft's index in
// `drafts`, or -1 for a new draft.
QVariantMap accountDraftOptionsMap(const std::string& baseCurrency, const std::vector<AccountDraft>& drafts,
                                   int editing);

// The amount as a plain decimal number in the currency's minor units ("1234.50"),
// which the opening balance field reads back unchanged.
QString plainOpeningText(std::int64_t cents, const std::string& currency);

}  // namespace voma
