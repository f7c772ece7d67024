/*
 * Keeps one balance per account for a book and works out how a draft entry would shift their joint
 * worth in the base currency. The build pass fills the slots, the id index, the stored version of
 * the edited entry and the total, and the queries answer from that state until the next build. A
 * draft is gathered into net changes per slot, and each touched slot is valued before and after
 * without being altered. Accounts that owe money hold the amount owed as their balance, and its
 * sign is turned only when it is valued.
 */
#include "features/compose/asset_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "domain/common/clock.h"
#include "domain/money/currencies.h"
#include "domain/money/transfer_math.h"

namespace voma {
namespace {

// Stops at the nearest limit instead of overflowing. A sum can only overflow when both operands
// have the same sign, so the sign of b alone tells which limit was passed.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Turns a cash delta into a change of the slot's balance. On an account that owes money a delta of
// -1000 raises the debt: an opening 5000 becomes 6000, which inBase then counts as -6000.
std::int64_t effectOn(const Account& account, const Tx& tx) {
  const std::int64_t delta = cashAccountDelta(account, tx);
  return owesMoney(account.type) ? -delta : delta;
}

Tx previewTx(const std::string& bookId, TxType type, std::int64_t units, std::optional<std::string> currency,
             std::string accountId) {
  Tx tx;
  tx.id = "asset-preview";
  tx.bookId = bookId;
  tx.type = type;
  tx.amountCents = units;
  tx.currency = currency.value_or("");
  tx.accountId = std::move(accountId);
  tx.happenedAt = Clock::fromMillis(946684800000);  // 1 January 2000: a fixed, harmless date
  return tx;
}

}  // namespace

void AssetPreview::build(const std::string& bookId, const std::vector<Account>& accounts,
                         const std::vector<Tx>& transactions, const std::optional<std::string>& editedId,
                         std::string baseCurrency, Quote quote) {
  dirty_ = false;
  bookId_ = bookId;
  base_ = std::move(baseCurrency);
  quote_ = std::move(quote);
  slots_.clear();
  index_.clear();
  editedId_ = editedId;
  editedTx_.reset();
  for (const Account& account : accounts) {
    index_.emplace(account.id, slots_.size());
    slots_.push_back({account, account.openingCents, std::nullopt});
  }
  for (const Tx& tx : transactions) {
    if (tx.bookId != bookId) continue;
    // The edited entry still counts in the balances here; draftChange takes it out again, so total
    // stays the worth as stored.
    if (editedId && tx.id == *editedId) editedTx_ = tx;
    const auto from = index_.find(tx.accountId);
    if (from != index_.end()) {
      Slot& slot = slots_[from->second];
      slot.balance = saturatingAdd(slot.balance, effectOn(slot.account, tx));
    }
    // An entry naming one account on both sides is counted once, through accountId above.
    if (!tx.toAccountId || *tx.toAccountId == tx.accountId) continue;
    const auto to = index_.find(*tx.toAccountId);
    if (to != index_.end()) {
      Slot& slot = slots_[to->second];
      slot.balance = saturatingAdd(slot.balance, effectOn(slot.account, tx));
    }
  }
  total_ = 0;
  for (Slot& slot : slots_) {
    slot.baseValue = inBase(slot.account, slot.balance);
    if (!slot.baseValue) {
      // One account without a value leaves no total at all rather than a partial one. Slots after
      // it keep an empty baseValue, and draftChange returns 0 when it touches such a slot.
      total_.reset();
      break;
    }
    *total_ = saturatingAdd(*total_, *slot.baseValue);
  }
}

std::optional<std::int64_t> AssetPreview::balanceOf(const std::string& accountId) const {
  const Slot* slot = slotOf(accountId);
  return slot ? std::optional(slot->balance) : std::nullopt;
}

std::optional<std::int64_t> AssetPreview::inBase(const Account& account, std::int64_t units) const {
  double value = static_cast<double>(units);
  if (account.currency != base_) {
    const std::optional<double> rate = quote_ ? quote_(account.currency) : std::nullopt;
    if (!rate) return std::nullopt;
    value = value * *rate * unitsScale(account.currency, base_);
    // The bound lies below the 64-bit limit of about 9.22e18, so llround below gets a value it can
    // represent.
    if (!std::isfinite(value) || std::abs(value) >= 9.0e18) return std::nullopt;
  }
  const std::int64_t rounded = std::llround(value);
  return owesMoney(account.type) ? -rounded : rounded;
}

// The pointer leads into slots_ and is good only until the next build clears them.
const AssetPreview::Slot* AssetPreview::slotOf(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  const auto found = index_.find(*id);
  return found == index_.end() ? nullptr : &slots_[found->second];
}

// Adds the entry's effect, times sign, to the changes, with one item per slot. draftChange needs
// that merging because it values each item against the slot's stored balance.
void AssetPreview::apply(const Tx& tx, int sign, Changes& changes) const {
  const auto touch = [&](const std::string& id) {
    const auto found = index_.find(id);
    if (found == index_.end()) return;
    const std::int64_t effect = sign * effectOn(slots_[found->second].account, tx);
    const auto known = std::find_if(changes.begin(), changes.end(), [&](const auto& c) { return c.first == found->second; });
    if (known == changes.end()) {
      changes.emplace_back(found->second, effect);
    } else {
      known->second = saturatingAdd(known->second, effect);
    }
  };
  touch(tx.accountId);
  if (tx.toAccountId && *tx.toAccountId != tx.accountId) touch(*tx.toAccountId);
}

std::int64_t AssetPreview::draftChange(const std::optional<AssetDraft>& draft) const {
  if (!draft || draft->amountUnits < 0 || draft->incomingUnits == -1) return 0;
  const Slot* from = slotOf(draft->fromId);
  if (!from) return 0;
  const bool transfer = draft->type == TxType::transfer;
  const Slot* to = transfer ? slotOf(draft->toId) : nullptr;
  if (transfer && (!to || to == from)) return 0;

  Changes changes;
  // Taking the stored version out first leaves only the difference: with deltas of -500 stored and
  // -700 drafted on one asset account, the net change is -200.
  if (editedTx_) apply(*editedTx_, -1, changes);
  Tx preview = previewTx(bookId_, draft->type, draft->amountUnits, from->account.currency, draft->fromId);
  if (transfer) preview.toAccountId = draft->toId;
  preview.toAmountCents = draft->incomingUnits;
  apply(preview, +1, changes);
  if (draft->newTransferFees && transfer) {
    if (draft->feeOutUnits > 0) {
      apply(previewTx(bookId_, TxType::expense, draft->feeOutUnits, from->account.currency, draft->fromId), +1, changes);
    }
    if (draft->feeInUnits > 0) {
      apply(previewTx(bookId_, TxType::expense, draft->feeInUnits, to->account.currency, *draft->toId), +1, changes);
    }
  }
  std::int64_t result = 0;
  for (const auto& [slotIndex, change] : changes) {
    const Slot& slot = slots_[slotIndex];
    // Both balances are rounded before subtracting, so the result matches the totals shown. At a
    // rate of 0.5 with equal scales, going from 1 to 2 units gives 1 - 1 = 0, though the added
    // unit alone would round to 1.
    const std::optional<std::int64_t> value = inBase(slot.account, saturatingAdd(slot.balance, change));
    if (!value || !slot.baseValue) return 0;
    result = saturatingAdd(result, *value - *slot.baseValue);
  }
  return result;
}

}  // namespace voma
