/*
 * Builds the row of tabs in display order from the member's rights. Editing yields the three type
 * tabs whatever the rights say and returns before the document tabs are considered.
 */
#include "features/compose/entry_tabs.h"

namespace voma {

std::vector<EntryTab> entryTabs(const TabRights& r) {
  using Kind = EntryTab::Kind;
  std::vector<EntryTab> tabs;
  if (!r.editing) tabs.push_back({Kind::quick});
  const std::pair<TxType, bool> types[] = {{TxType::expense, r.expense}, {TxType::income, r.income},
                                           {TxType::transfer, r.transfer}};
  for (const auto& [type, allowed] : types) {
    if (r.editing || allowed) tabs.push_back({Kind::type, type});
  }
  if (r.editing) return tabs;
  const std::pair<BookDocKind, bool> docs[] = {{BookDocKind::advance, r.advance}, {BookDocKind::payment, r.payment},
                                               {BookDocKind::collect, r.collect},
                                               {BookDocKind::reimburse, r.reimburse}};
  for (const auto& [doc, allowed] : docs) {
    if (allowed) tabs.push_back({Kind::doc, TxType::expense, doc});
    // Tested apart from the payment right, so this tab can appear without the plain one. Both
    // carry the payment kind; only Kind tells them apart.
    if (doc == BookDocKind::payment && r.corporatePayment) tabs.push_back({Kind::corporate, TxType::expense, doc});
  }
  return tabs;
}

}  // namespace voma
