#pragma once
// How the listed entries fall into the ledger's collapsible blocks: by period,
// or by level-1 or level-2 category, type, account, customer or member.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/clock.h"
#include "domain/ledger/ledger_calendar.h"
#include "domain/ledger/ledger_facts.h"
#include "domain/records/tx.h"

namespace voma {

enum class LedgerGroup { time, parent, child, type, account, customer, member };

struct LedgerBlock {
  std::string key;
  std::vector<const Tx*> txs;       // in listed order, newest first
  std::optional<TimePoint> start;   // time grouping only
  std::string title;                // the other groupings only
  std::optional<std::string> subtitle;
};

// The entries come newest first; so do the blocks. A transfer between two
// accounts lands in both account blocks.
std::vector<LedgerBlock> ledgerBlocks(const std::vector<const Tx*>& listed, LedgerGroup group, LedgerGrain grain,
                                      const LedgerFacts& facts, const LedgerTexts& texts);

// An entry with its time beside it.
using DatedTx = std::pair<TimePoint, const Tx*>;

// Grouping by time of entries given with their times, newest first, which it reads
// instead of reaching into each entry: a long list's entries lie scattered in memory.
std::vector<LedgerBlock> ledgerTimeBlocks(const std::vector<DatedTx>& listed, LedgerGrain grain);

// The entry's type word, or the settling document's kind for the kinds of the
// approval flow ("reimburse", "advance", "collect", "payment").
std::string typeKeyOf(const Tx& tx, const LedgerFacts& facts);
std::string typeLabelOf(const std::string& key, const LedgerTexts& texts);

// The customer an entry belongs to: the merchant of its account, else of its target.
std::optional<std::string> merchantOfTx(const Tx& tx, const LedgerFacts& facts);

}  // namespace voma
