#include "features/ledger/time_block_follow.h"

#include <algorithm>

namespace voma {
namespace {

using Blocks = std::vector<LedgerBlock>;

TimePoint startOf(TimePoint at, LedgerGrain grain) {
  return grain == LedgerGrain::day ? localDayOf(at).start : periodStart(at, grain);
}

// The block of the period that starts then, or where it would stand: newest first.
Blocks::iterator blockFrom(Blocks& blocks, TimePoint start) {
  return std::partition_point(blocks.begin(), blocks.end(),
                              [start](const LedgerBlock& block) { return *block.start > start; });
}

Blocks::iterator blockHolding(Blocks& blocks, const Tx* tx, LedgerGrain grain) {
  const TimePoint start = startOf(tx->happenedAt, grain);
  const auto block = blockFrom(blocks, start);
  if (block == blocks.end() || *block->start != start) return blocks.end();
  return std::find(block->txs.begin(), block->txs.end(), tx) == block->txs.end() ? blocks.end() : block;
}

bool followStep(Blocks& blocks, const ScopeStep& step, LedgerGrain grain, std::unordered_set<std::string>& touched) {
  if (step.left) {
    const auto block = blockHolding(blocks, step.left, grain);
    if (block == blocks.end()) return false;
    touched.insert(block->key);
    const auto place = std::find(block->txs.begin(), block->txs.end(), step.left);
    // An entry edited in its place keeps its time, so its block and place too.
    if (step.entered) {
      *place = step.entered;
      return true;
    }
    block->txs.erase(place);
    if (block->txs.empty()) blocks.erase(block);
  }
  if (!step.entered) return true;
  const TimePoint at = step.entered->happenedAt;
  const TimePoint start = startOf(at, grain);
  auto block = blockFrom(blocks, start);
  if (block == blocks.end() || *block->start != start) {
    LedgerBlock fresh;
    fresh.key = periodKey(start, grain);
    fresh.start = start;
    block = blocks.insert(block, std::move(fresh));
  }
  touched.insert(block->key);
  // The scope placed it after the entries at its time, and so does its block.
  const auto place =
      std::partition_point(block->txs.begin(), block->txs.end(), [at](const Tx* tx) { return tx->happenedAt >= at; });
  block->txs.insert(place, step.entered);
  return true;
}

}  // namespace

bool followTimeBlocks(Blocks& blocks, const std::vector<ScopeStep>& steps, LedgerGrain grain,
                      std::unordered_set<std::string>& touched) {
  return std::all_of(steps.begin(), steps.end(),
                     [&](const ScopeStep& step) { return followStep(blocks, step, grain, touched); });
}

}  // namespace voma
