/*
 * Walks the entry list once, keeping account balances and the places of the entries the member
 * sees, and derives flows, daily sums and category ranks from them on demand. Figures already
 * asked for are kept by range, and apply() corrects them by one entry's difference instead of
 * walking again. This rests on exact_: while the absolute sizes of all added amounts fit into 63
 * bits, sums do not depend on their order. Once they don't fit, apply() refuses and its caller has
 * to make a new walk.
 */
#include "state/figures/figure_walk.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "domain/money/money.h"
#include "domain/money/transfer_math.h"

namespace voma {

namespace {

// Figures asked for over other ranges are kept until there are this many.
constexpr std::size_t kKeptFigures = 64;

// A named string, so that addSlice can bind a reference to either this or the entry's category
// without a copy.
const std::string kNoCategory;

// Works on the unsigned bits because negating the smallest int64 would overflow. For -5 it gives
// 5, and for -2^63 it gives 2^63.
std::uint64_t unsignedSize(std::int64_t amount) {
  const auto bits = static_cast<std::uint64_t>(amount);
  return amount < 0 ? ~bits + 1 : bits;
}

// Whether the member sees an entry turns on the entry's member and accounts
// alone, and a book has few of those: each combination is asked once, and found
// again by its hash, as every entry of the walk looks its own up.
class SeenAnswers {
 public:
  // The keys are views into the entries' own strings, so the answers must not outlive the list;
  // the constructor keeps them only for its loop. The has_value flag tells an entry without a
  // target account from one whose target id is empty.
  bool answer(const Tx& tx, const FigureWalk::Sees& sees) {
    const std::string_view to = tx.toAccountId ? std::string_view(*tx.toAccountId) : std::string_view();
    auto [found, fresh] = answers_.try_emplace(Asked{tx.memberId, tx.accountId, tx.toAccountId.has_value(), to}, false);
    if (fresh) found->second = sees(tx);
    return found->second;
  }

 private:
  using Asked = std::tuple<std::string_view, std::string_view, bool, std::string_view>;
  struct AskedHash {
    std::size_t operator()(const Asked& asked) const {
      const std::hash<std::string_view> hash;
      std::size_t seed = hash(std::get<0>(asked));
      for (std::string_view part : {std::get<1>(asked), std::get<3>(asked)}) seed = seed * 31 + hash(part);
      return seed * 2 + (std::get<2>(asked) ? 1 : 0);
    }
  };
  std::unordered_map<Asked, bool, AskedHash> answers_;
};

}  // namespace

FigureWalk::FigureWalk(const std::vector<Tx>& list, std::string bookId, std::vector<Account> accounts, const Sees& sees)
    : list_(list), bookId_(std::move(bookId)), accounts_(std::move(accounts)) {
  for (const Account& account : accounts_) {
    // With a repeated account id the first account wins, and its opening balance is counted once.
    // The slots point into accounts_ and balances_, so neither may be rebuilt without renewing
    // them.
    auto [balance, fresh] = balances_.try_emplace(account.id, account.openingCents);
    accountById_.try_emplace(account.id, AccountSlot{&account, &balance->second});
    if (fresh) addMagnitude(account.openingCents, 1);
  }
  SeenAnswers seen;
  // Room for every entry the list can take without moving, and so without spoiling
  // this walk: a post then never moves the places already seen.
  visibleIndex_.reserve(list_.capacity());
  visibleAt_.reserve(list_.capacity());
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const Tx& tx = list_[i];
    if (tx.bookId != bookId_) continue;
    // Comes before the visibility check, because a balance takes in every entry of the book, seen
    // or not.
    addBalances(tx, 1);
    if (!seen.answer(tx, sees)) continue;
    // Indices arrive in rising order, so visibleIndex_ is sorted, which the binary search in
    // apply() needs.
    addSeen(visibleIndex_.size(), i, tx.happenedAt);
    addMagnitude(tx.baseCents, 1);
  }
  // Sums that saturate depend on their order: only a walk in the list's order
  // gives them, and no change is applied to them afterwards.
  if (!exact_) {
    balances_ = accountBalances(accounts_, list_, bookId_);
    // The assignment replaced the map the slots pointed into, so each slot is aimed at the new
    // balance.
    for (auto& [id, slot] : accountById_) slot.balance = &balances_.find(std::string(id))->second;
  }
}

// ---- one entry's difference ---------------------------------------------------

bool FigureWalk::apply(const TxChange& change, const Sees& sees) {
  // Before and after together mean an edit, after alone a new entry, before alone a deletion. The
  // old version is taken out of the sums first, then the new one is added. On false the walk may
  // be partly changed and must not be used further.
  const std::size_t index = change.index;
  if (!exact_ || (!change.before && !change.after)) return false;
  // With visibleIndex_ at 0, 3, 5, index 3 gives place 1 and counts as seen; index 4 gives place
  // 2, unseen, which is also where it would be inserted.
  const auto place = static_cast<std::size_t>(
      std::lower_bound(visibleIndex_.begin(), visibleIndex_.end(), index) - visibleIndex_.begin());
  const bool wasSeen = change.before && place < visibleIndex_.size() && visibleIndex_[place] == index;
  if (change.before && change.before->bookId == bookId_) {
    addBalances(*change.before, -1);
    if (wasSeen) addFigures(*change.before, index, -1);
  }
  if (!change.after) {
    if (wasSeen) dropSeen(place);
    // Needed for unseen entries and other books' entries too, as indices count the whole list.
    // Deleting 3 from 0, 3, 5 leaves 0, 5, which becomes 0, 4.
    shiftPlacesAfter(index);
  }
  if (change.after && change.after->bookId == bookId_) {
    addBalances(*change.after, 1);
    // An edit can change the member or the accounts and with them the visibility, so the new
    // version is asked afresh. The entry's place is then added, given its new time or dropped to
    // match.
    const bool seesNow = sees(*change.after);
    if (seesNow) addFigures(*change.after, index, 1);
    if (seesNow && !wasSeen) addSeen(place, index, change.after->happenedAt);
    if (seesNow && wasSeen) visibleAt_[place] = change.after->happenedAt;
    if (!seesNow && wasSeen) dropSeen(place);
  } else if (change.after && wasSeen) {
    dropSeen(place);
  }
  visibleStale_ = true;
  return exact_;
}

// magnitude_ is the total of the absolute sizes of all amounts in the sums. While it stays within
// the int64 maximum, no partial sum can overflow in any order. Once exact_ is false it stays
// false, and callers leave their sums alone.
bool FigureWalk::addMagnitude(std::int64_t amount, int sign) {
  if (!exact_) return false;
  const std::uint64_t size = unsignedSize(amount);
  if (sign < 0) {
    magnitude_ -= size;
    return true;
  }
  // Neither side exceeds 2^63, so the unsigned sum cannot wrap.
  magnitude_ += size;
  exact_ = magnitude_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return exact_;
}

// What accountBalances adds for one entry, with the sign of the change.
void FigureWalk::addBalances(const Tx& tx, int sign) {
  auto apply = [&](const std::string& id) {
    const auto found = accountById_.find(id);
    // An account outside this walk has no balance here, so that side of the entry is skipped.
    if (found == accountById_.end()) return;
    const Account& account = *found->second.account;
    const std::int64_t delta = cashAccountDelta(account, tx);
    const std::int64_t effect = owesMoney(account.type) ? saturatingNegate(delta) : delta;
    if (!addMagnitude(delta, sign)) return;  // |effect| <= |delta|
    std::int64_t& balance = *found->second.balance;
    balance = sign > 0 ? balance + effect : balance - effect;
  };
  apply(tx.accountId);
  // A transfer onto its own source is counted once, as the incoming side.
  if (tx.toAccountId && tx.toAccountId != tx.accountId) apply(*tx.toAccountId);
}

void FigureWalk::addFigures(const Tx& tx, std::size_t index, int sign) {
  if (!addMagnitude(tx.baseCents, sign)) return;
  // The negation cannot overflow: an amount of -2^63 would already have ended exactness when it
  // was added.
  const std::int64_t amount = sign > 0 ? tx.baseCents : -tx.baseCents;
  const bool income = tx.type == TxType::income;
  const bool expense = tx.type == TxType::expense;
  for (auto& [bounds, totals] : flows_) {
    if (!TimeRange{bounds.first, bounds.second}.contains(tx.happenedAt)) continue;
    if (income) totals.income += amount;
    if (expense) totals.expense += amount;
  }
  for (auto& [month, kept] : months_) {
    if (tx.type == TxType::transfer || tx.happenedAt < kept.starts.front() || tx.happenedAt >= kept.starts.back()) {
      continue;
    }
    // upper_bound finds the first day start after the entry, so the day before it is the entry's
    // own. With starts for days 1, 2 and 3, noon on day 2 finds position 2 and gives days[1]; the
    // exact start of day 2 gives days[1] as well.
    const auto next = std::upper_bound(kept.starts.begin(), kept.starts.end(), tx.happenedAt);
    DayFlow& day = kept.days[static_cast<std::size_t>(next - kept.starts.begin()) - 1];
    if (income) day.income += amount;
    if (expense) day.expense += amount;
  }
  for (auto& [key, rank] : ranks_) {
    const auto& [type, start, end] = key;
    if (tx.type == type && TimeRange{start, end}.contains(tx.happenedAt)) addSlice(rank, tx, index, sign);
  }
}

void FigureWalk::addSlice(Rank& rank, const Tx& tx, std::size_t index, int sign) {
  const std::string& key = tx.categoryId ? *tx.categoryId : kNoCategory;
  if (sign > 0) {
    auto [found, fresh] = rank.try_emplace(key, Slice{0, 0, index, false});
    Slice& slice = found->second;
    slice.cents += tx.baseCents;
    ++slice.count;
    // The entry that left was the first; one at its place or before is first now.
    if (slice.firstGone && index <= slice.first) slice.firstGone = false;
    if (!fresh) slice.first = std::min(slice.first, index);
    return;
  }
  const auto found = rank.find(key);
  if (found == rank.end()) return;
  Slice& slice = found->second;
  // The last entry takes its slice with it, so no category stays in the rank with a count of zero.
  if (--slice.count == 0) {
    rank.erase(found);
    return;
  }
  slice.cents -= tx.baseCents;
  // The next first entry is not known without a walk, so the slice is only marked. Editing just
  // the amount of entry 4 marks it here, and adding entry 4 back clears the mark, which saves the
  // rank from being made again.
  if (slice.first == index) slice.firstGone = true;
}

void FigureWalk::addSeen(std::size_t place, std::size_t index, TimePoint at) {
  visibleIndex_.insert(visibleIndex_.begin() + static_cast<std::ptrdiff_t>(place), index);
  visibleAt_.insert(visibleAt_.begin() + static_cast<std::ptrdiff_t>(place), at);
}

void FigureWalk::dropSeen(std::size_t place) {
  visibleIndex_.erase(visibleIndex_.begin() + static_cast<std::ptrdiff_t>(place));
  visibleAt_.erase(visibleAt_.begin() + static_cast<std::ptrdiff_t>(place));
}

// A deleted entry moves every later one a place forward.
void FigureWalk::shiftPlacesAfter(std::size_t index) {
  for (std::size_t& place : visibleIndex_) {
    if (place > index) --place;
  }
  for (auto& [key, rank] : ranks_) {
    for (auto& [id, slice] : rank) {
      // A slice whose first entry was the deleted one has first equal to index; it stays put,
      // already marked by addSlice.
      if (slice.first > index) --slice.first;
    }
  }
}

// ---- reading -------------------------------------------------------------------

const TxRefs& FigureWalk::visible() {
  if (visibleStale_) {
    visible_.clear();
    visible_.reserve(visibleIndex_.size());
    // The pointers are taken from the list as it is now and hold only until the list changes
    // again.
    for (std::size_t index : visibleIndex_) visible_.push_back(&list_[index]);
    visibleStale_ = false;
  }
  return visible_;
}

// The entries the member sees within the range, in the list's order.
TxRefs FigureWalk::seenIn(TimeRange range) const {
  TxRefs entries;
  for (std::size_t place = 0; place < visibleIndex_.size(); ++place) {
    if (range.contains(visibleAt_[place])) entries.push_back(&list_[visibleIndex_[place]]);
  }
  return entries;
}

void FigureWalk::forgetFiguresWhenMany() {
  // The three kinds of figures share one limit, and reaching it forgets them all; each is worked
  // out again when next asked for.
  if (flows_.size() + months_.size() + ranks_.size() < kKeptFigures) return;
  flows_.clear();
  months_.clear();
  ranks_.clear();
}

FlowTotals FigureWalk::flow(TimeRange range) {
  const std::pair key{range.start, range.end};
  if (const auto found = flows_.find(key); found != flows_.end()) return found->second;
  forgetFiguresWhenMany();
  TxRefs flows = seenIn(range);
  // Transfers move money between accounts and are neither income nor expense, so they are left out
  // before the totals are made.
  std::erase_if(flows, [](const Tx* tx) { return tx->type == TxType::transfer; });
  return flows_[key] = flowTotals(flows, range);
}

std::vector<DayFlow> FigureWalk::daily(std::chrono::year_month month) {
  if (const auto found = months_.find(month); found != months_.end()) return found->second.days;
  forgetFiguresWhenMany();
  std::vector<TimePoint> starts = monthDayStarts(month);
  const TimeRange days{starts.front(), starts.back()};
  // days was copied out beforehand because starts is moved away first: braces evaluate from left
  // to right. The starts are kept so that addFigures can find an entry's day later.
  Month kept{std::move(starts), dailyFlow(seenIn(days), month)};
  return months_.emplace(month, std::move(kept)).first->second.days;
}

FigureWalk::Rank FigureWalk::rankOf(TxType type, TimeRange range) {
  Rank rank;
  for (std::size_t place = 0; place < visibleIndex_.size(); ++place) {
    if (!range.contains(visibleAt_[place])) continue;
    const Tx& tx = list_[visibleIndex_[place]];
    if (tx.type == type) addSlice(rank, tx, visibleIndex_[place], 1);
  }
  return rank;
}

std::vector<CategorySlice> FigureWalk::categoryRank(TxType type, TimeRange range, const CategoryFinder& findCategory) {
  const RankKey key{type, range.start, range.end};
  auto found = ranks_.find(key);
  const bool firstGone = found != ranks_.end() && std::any_of(found->second.begin(), found->second.end(),
                                                              [](const auto& slice) { return slice.second.firstGone; });
  if (found == ranks_.end() || firstGone) {
    // Replacing a marked rank adds no figure, so only a new key can call for forgetting.
    if (found == ranks_.end()) forgetFiguresWhenMany();
    // Sums that may saturate are worked out from the visible entries each time and not kept.
    if (!exact_) return voma::categoryRank(visible(), type, range, findCategory);
    found = ranks_.insert_or_assign(key, rankOf(type, range)).first;
  }
  // Slices in the order their first entries come, as a walk meets them.
  std::vector<std::pair<const std::string*, const Slice*>> order;
  for (const auto& [id, slice] : found->second) order.emplace_back(&id, &slice);
  // The map is ordered by id, so the order of first entries has to be restored. There are no ties,
  // as an entry belongs to one category.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second->first < b.second->first; });
  std::vector<CategorySlice> slices;
  for (const auto& [id, slice] : order) {
    slices.push_back(CategorySlice{*id, *id, "other", kMissingSliceColor, slice->cents, slice->count});
  }
  return rankedSlices(std::move(slices), findCategory);
}

}  // namespace voma
