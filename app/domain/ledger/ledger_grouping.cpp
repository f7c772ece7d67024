/*
 * Sorts ledger entries into blocks, by period or by a named property. Time grouping finds each
 * entry's period start and files it under that instant; the other groupings ask bucketsOf for an
 * entry's keys and titles and file it under each key. Both paths keep a map from key to block
 * index, so entries need not be adjacent to share a block, and order the blocks newest first at
 * the end. Blocks hold pointers to the caller's entries, which must outlive them.
 */
#include "domain/ledger/ledger_grouping.h"

#include <algorithm>
#include <unordered_map>

namespace voma {
namespace {

// One block an entry belongs to, with the key still lacking its group prefix.
struct Bucket {
  std::string key;
  std::string title;
  std::optional<std::string> subtitle;
};

std::vector<LedgerBlock> timeBlocks(const std::vector<DatedTx>& listed, LedgerGrain grain) {
  std::vector<LedgerBlock> blocks;
  std::unordered_map<std::int64_t, std::size_t> byStart;
  // Entries come sorted newest first, so most share the period of the one before:
  // an entry between the period's start and the latest entry found in it is in it
  // too, and otherwise one time-zone look-up per day rather than per entry.
  LocalDay day;
  // The current period's start and the latest entry seen in it. For a month with entries on March
  // 20 and then March 10, the second lies between March 1 and March 20 and needs no look-up.
  // Unsorted input only costs more look-ups, since the map still finds the right block.
  TimePoint start{};
  TimePoint latest{};
  bool known = false;
  for (const auto& [at, tx] : listed) {
    const bool samePeriod = known && ((at >= start && at <= latest) || day.holds(at));
    if (!samePeriod) {
      day = localDayOf(at);
      start = grain == LedgerGrain::day ? day.start : periodStart(at, grain);
      latest = at;
      known = true;
    }
    latest = std::max(latest, at);
    // The size before the push is the index the new block will get.
    const auto [it, fresh] = byStart.try_emplace(start.time_since_epoch().count(), blocks.size());
    if (fresh) {
      LedgerBlock block;
      block.key = periodKey(start, grain);
      block.start = start;
      blocks.push_back(std::move(block));
    }
    blocks[it->second].txs.push_back(tx);
  }
  // Dereferencing start is sound here because every block above was given one.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const LedgerBlock& a, const LedgerBlock& b) { return *a.start > *b.start; });
  return blocks;
}

// An entry whose category is absent or hidden goes under the empty key with the transfer title.
// Child grouping keys by the category itself and shows the parent as subtitle; parent grouping
// keys by the parent, or by the category when it has none.
std::vector<Bucket> categoryBuckets(const Tx& tx, bool child, const LedgerFacts& facts, const LedgerTexts& texts) {
  const Category* category = facts.category(tx.categoryId);
  if (!category) return {{"", texts.transfer, std::nullopt}};
  const bool hasParent = category->parentId && !category->parentId->empty();
  const Category* parent = hasParent ? facts.category(category->parentId) : nullptr;
  if (child) {
    std::optional<std::string> subtitle;
    if (parent) subtitle = parent->name;
    return {{category->id, category->name, subtitle}};
  }
  const std::string key = hasParent ? *category->parentId : category->id;
  // When the parent cannot be found, its id still keys the block, so siblings stay together, but
  // the title falls back to the category's own name.
  const Category* named = hasParent ? parent : category;
  return {{key, named ? named->name : category->name, std::nullopt}};
}

std::string accountBlockTitle(const std::string& id, const LedgerFacts& facts, const LedgerTexts& texts) {
  const Account* account = facts.account(id);
  return account ? facts.accountTitle(*account) : texts.accounts;
}

// Returns one bucket for most groupings and two for a transfer between different accounts. Time
// yields none, as ledgerBlocks handles it before coming here.
std::vector<Bucket> bucketsOf(const Tx& tx, LedgerGroup group, const LedgerFacts& facts, const LedgerTexts& texts) {
  switch (group) {
    case LedgerGroup::parent:
    case LedgerGroup::child: return categoryBuckets(tx, group == LedgerGroup::child, facts, texts);
    case LedgerGroup::type: {
      const std::string key = typeKeyOf(tx, facts);
      return {{key, typeLabelOf(key, texts), std::nullopt}};
    }
    case LedgerGroup::account: {
      std::vector<Bucket> buckets{{tx.accountId, accountBlockTitle(tx.accountId, facts, texts), std::nullopt}};
      // Without the inequality test, an entry whose two accounts are the same would be listed
      // twice in one block.
      if (tx.toAccountId && !tx.toAccountId->empty() && *tx.toAccountId != tx.accountId) {
        buckets.push_back({*tx.toAccountId, accountBlockTitle(*tx.toAccountId, facts, texts), std::nullopt});
      }
      return buckets;
    }
    case LedgerGroup::customer: {
      const std::optional<std::string> merchantId = merchantOfTx(tx, facts);
      if (!merchantId) return {{"", texts.ungrouped, std::nullopt}};
      const Merchant* merchant = facts.merchant(*merchantId);
      // An unknown merchant keeps its id as key, so its block stays apart from that of entries
      // without a merchant although both read as ungrouped.
      return {{*merchantId, merchant ? merchant->name : texts.ungrouped, std::nullopt}};
    }
    case LedgerGroup::member: {
      const std::string label = tx.memberId.empty() ? std::string() : facts.memberLabel(tx.memberId);
      // Members without a label share the empty key, so they form one ungrouped block rather than
      // one each.
      if (label.empty()) return {{"", texts.ungrouped, std::nullopt}};
      return {{tx.memberId, label, std::nullopt}};
    }
    case LedgerGroup::time: break;
  }
  return {};
}

std::string_view groupName(LedgerGroup group) {
  switch (group) {
    case LedgerGroup::time: return "time";
    case LedgerGroup::parent: return "parent";
    case LedgerGroup::child: return "child";
    case LedgerGroup::type: return "type";
    case LedgerGroup::account: return "account";
    case LedgerGroup::customer: return "customer";
    case LedgerGroup::member: return "member";
  }
  return {};
}

std::vector<LedgerBlock> namedBlocks(const std::vector<const Tx*>& listed, LedgerGroup group,
                                     const LedgerFacts& facts, const LedgerTexts& texts) {
  std::vector<LedgerBlock> blocks;
  std::unordered_map<std::string, std::size_t> byKey;
  // The group name keeps block keys distinct across groupings: the same category id gives
  // "parent:" and "child:" keys.
  const std::string prefix = std::string(groupName(group)) + ":";
  for (const Tx* tx : listed) {
    for (Bucket& bucket : bucketsOf(*tx, group, facts, texts)) {
      const auto [it, fresh] = byKey.try_emplace(bucket.key, blocks.size());
      // The first entry to reach a key fixes the block's title and subtitle; later buckets with
      // that key only add their entry.
      if (fresh) {
        LedgerBlock block;
        block.key = prefix + bucket.key;
        block.title = std::move(bucket.title);
        block.subtitle = std::move(bucket.subtitle);
        blocks.push_back(std::move(block));
      }
      blocks[it->second].txs.push_back(tx);
    }
  }
  // The newest entry of each block; a block's entries come newest first, but the
  // listed order is the caller's, so take the maximum.
  std::vector<std::pair<TimePoint, std::size_t>> newest;
  newest.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // A block receives an entry as soon as it is created, so front() exists.
    TimePoint latest = blocks[i].txs.front()->happenedAt;
    for (const Tx* tx : blocks[i].txs) latest = std::max(latest, tx->happenedAt);
    newest.emplace_back(latest, i);
  }
  // Blocks whose newest entries tie keep the order in which they first appeared.
  std::stable_sort(newest.begin(), newest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<LedgerBlock> ordered;
  ordered.reserve(blocks.size());
  for (const auto& [_, index] : newest) ordered.push_back(std::move(blocks[index]));
  return ordered;
}

}  // namespace

std::vector<LedgerBlock> ledgerBlocks(const std::vector<const Tx*>& listed, LedgerGroup group, LedgerGrain grain,
                                      const LedgerFacts& facts, const LedgerTexts& texts) {
  if (group != LedgerGroup::time) return namedBlocks(listed, group, facts, texts);
  std::vector<DatedTx> dated;
  dated.reserve(listed.size());
  for (const Tx* tx : listed) dated.emplace_back(tx->happenedAt, tx);
  return timeBlocks(dated, grain);
}

std::vector<LedgerBlock> ledgerTimeBlocks(const std::vector<DatedTx>& listed, LedgerGrain grain) {
  return timeBlocks(listed, grain);
}

// The document's kind wins over the entry's own type only for the four kinds below; a missing
// document or another kind falls through to the type.
std::string typeKeyOf(const Tx& tx, const LedgerFacts& facts) {
  if (tx.docId && !tx.docId->empty()) {
    if (const BookDoc* doc = facts.doc(tx.docId)) {
      switch (doc->kind) {
        case BookDocKind::reimburse:
        case BookDocKind::advance:
        case BookDocKind::collect:
        case BookDocKind::payment: return std::string(bookDocKindName(doc->kind));
        default: break;
      }
    }
  }
  return std::string(txTypeName(tx.type));
}

std::string typeLabelOf(const std::string& key, const LedgerTexts& texts) {
  if (key == "expense") return texts.expense;
  if (key == "income") return texts.income;
  if (key == "transfer") return texts.transfer;
  if (key == "reimburse") return texts.reimburse;
  if (key == "advance") return texts.advance;
  if (key == "payment") return texts.payment;
  if (key == "collect") return texts.collect;
  // A key without a text is shown as it is.
  return key;
}

// An account hidden from the member counts as having no merchant, so the target account is tried
// next.
std::optional<std::string> merchantOfTx(const Tx& tx, const LedgerFacts& facts) {
  const Account* account = facts.account(tx.accountId);
  if (account && account->merchantId && !account->merchantId->empty()) return account->merchantId;
  if (tx.toAccountId) {
    const Account* target = facts.account(tx.toAccountId);
    if (target && target->merchantId && !target->merchantId->empty()) return target->merchantId;
  }
  return std::nullopt;
}

}  // namespace voma
