/*
 * Fills a new entry from the remembered choices, testing each against what the book offers now and
 * falling back when it no longer fits. The type is settled first because the category depends on
 * it, and the from account before the to account so that the two differ.
 */
#include "features/compose/entry_restore.h"

#include <algorithm>

namespace voma {
namespace {

bool listed(const std::vector<std::string>& ids, const std::optional<std::string>& id) {
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

TxType restoredType(const RestoreInputs& in, TxType currentType) {
  const TxType wanted = in.remembered ? in.remembered->type : currentType;
  const auto& allowed = in.allowedTypes;
  // An empty list of allowed types restricts nothing. With expense and income allowed, a
  // remembered transfer becomes an expense.
  if (allowed.empty() || std::find(allowed.begin(), allowed.end(), wanted) != allowed.end()) return wanted;
  return allowed.front();
}

}  // namespace

RestoredEntry restoreNewEntry(const RestoreInputs& in, TxType currentType) {
  RestoredEntry out;
  const std::optional<ComposeLast>& last = in.remembered;
  out.type = restoredType(in, currentType);
  out.showShortcuts = last && last->shortcut;

  const auto& visible = in.visibleAccountIds;
  if (!visible.empty()) {
    // The preselected account wins over the remembered one, but only while it is visible.
    if (listed(visible, in.preselectedAccountId)) {
      out.accountId = in.preselectedAccountId;
    } else if (last && listed(visible, last->accountId)) {
      out.accountId = last->accountId;
    } else {
      out.accountId = visible.front();
    }
    if (last && last->toAccountId != out.accountId && listed(visible, last->toAccountId)) {
      out.toAccountId = last->toAccountId;
    } else if (visible.size() >= 2) {
      // The search relies on the visible ids being distinct, so that two or more always include
      // another one. With a and b visible, b preselected and b remembered as the to account, the
      // result is a. A single visible account leaves the to side unset.
      out.toAccountId = *std::find_if(visible.begin(), visible.end(), [&](const auto& id) { return id != out.accountId; });
    }
  }

  // Checked against the restored type, not the remembered one, as the type may just have been
  // replaced. The callbacks are tested first because calling an empty std::function throws.
  if (last && last->categoryId && in.isLeafCategory && in.isLeafCategory(*last->categoryId, out.type)) {
    out.categoryId = last->categoryId;
  } else if (in.firstLeafCategory) {
    out.categoryId = in.firstLeafCategory(out.type);
  }
  if (last && last->memberId && in.hasMember && in.hasMember(*last->memberId)) out.memberId = last->memberId;
  return out;
}

}  // namespace voma
