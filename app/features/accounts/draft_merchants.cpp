/*
 * Holds the merchants that account drafts name before the book exists. The list is seeded from the
 * drafts, then grows as names are added, and the page gets copies of its rows. Merchants count as
 * the same by id when seeding and by trimmed name when adding.
 */
#include "features/accounts/draft_merchants.h"

#include <algorithm>
#include <chrono>

#include "domain/common/white_space.h"
#include "domain/names/search_text.h"
#include "features/accounts/account_draft_map.h"

namespace voma {
namespace {

QVariantMap rowOf(const Merchant& merchant) {
  return {{"id", QString::fromStdString(merchant.id)},
          {"name", QString::fromStdString(merchant.name)},
          {"icon", QString::fromStdString(merchant.icon)}};
}

}  // namespace

const Merchant* addDraftMerchant(std::vector<Merchant>& list, const std::string& name, std::int64_t nowMicros) {
  const std::string trimmed(trimWhiteSpace(name));
  if (trimmed.empty()) return nullptr;
  // Blanks are trimmed on both sides, so " Shop A " finds "Shop A", while "shop a" becomes a
  // merchant of its own.
  const auto same = std::find_if(list.begin(), list.end(),
                                 [&](const Merchant& each) { return trimWhiteSpace(each.name) == trimmed; });
  if (same != list.end()) return &*same;
  Merchant made;
  made.id = "draft-merchant-" + std::to_string(nowMicros);
  made.name = trimmed;
  made.icon = "shop";
  list.push_back(std::move(made));
  // The pointer leads into the vector, so a later addition may leave it dangling; take what is
  // needed from it at once.
  return &list.back();
}

void DraftMerchants::seed(const QVariantMap& draftOptions) {
  // The old list is dropped, so merchants added since the last seeding stay just if a draft names
  // them.
  list_.clear();
  for (const QVariant& each : draftOptions.value(QStringLiteral("drafts")).toList()) {
    const std::optional<AccountDraft> draft = accountDraftOf(each.toMap());
    if (!draft || !draft->merchant) continue;
    const bool listed = std::any_of(list_.begin(), list_.end(),
                                    [&](const Merchant& known) { return known.id == draft->merchant->id; });
    // Several drafts may share a merchant; the first one sets its place and its details.
    if (!listed) list_.push_back(*draft->merchant);
  }
  emit changed();
}

QVariantList DraftMerchants::rowsMatching(const QString& query) const {
  const std::string normalised = normaliseSearchQuery(query.toStdString());
  QVariantList rows;
  for (const Merchant& merchant : list_) {
    if (matchesNormalisedSearch(merchant.name, normalised)) rows.append(rowOf(merchant));
  }
  return rows;
}

QString DraftMerchants::add(const QString& name) {
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::size_t before = list_.size();
  const Merchant* merchant = addDraftMerchant(list_, name.toStdString(), now.count());
  // The size tells a new merchant from one found by name, so the signal is sent just when the list
  // has grown.
  if (list_.size() != before) emit changed();
  return merchant ? QString::fromStdString(merchant->id) : QString();
}

QVariantMap DraftMerchants::merchant(const QString& id) const {
  const std::string wanted = id.toStdString();
  for (const Merchant& merchant : list_) {
    if (merchant.id == wanted) return rowOf(merchant);
  }
  return {};
}

}  // namespace voma
