/*
 * Turns one book's entries and accounts into the numbers the home board, category report and
 * net-worth card show. Entry figures filter by time and add base-currency amounts, while account
 * figures start from a balance map that accountBalances builds once and the callers pass on to
 * counterpartRank and netWorthBase. Sums go through saturatingAdd, so extreme amounts do not wrap
 * around. Nothing is kept between calls, and entry lists hold plain pointers, so the entries must
 * outlive any list made from them.
 */
#include "domain/figures/figures.h"

#include <algorithm>
#include <set>
#include <utility>

#include "domain/money/currencies.h"
#include "domain/money/money.h"
#include "domain/money/transfer_math.h"

namespace voma {

namespace {

// A transfer matches neither test and leaves the totals alone, which is how flowTotals can pass in
// entries of any type.
void addFlow(FlowTotals& totals, const Tx& tx) {
  if (tx.type == TxType::income) totals.income = saturatingAdd(totals.income, tx.baseCents);
  if (tx.type == TxType::expense) totals.expense = saturatingAdd(totals.expense, tx.baseCents);
}

// Plain negation of the smallest 64-bit value would overflow, hence the saturating one.
std::int64_t absolute(std::int64_t value) { return value < 0 ? saturatingNegate(value) : value; }

// An account that is not in the map counts with its opening amount, so an empty map means that
// nothing has been booked yet.
std::int64_t balanceOf(const std::map<std::string, std::int64_t>& balances, const Account& account) {
  const auto it = balances.find(account.id);
  return it == balances.end() ? account.openingCents : it->second;
}

}  // namespace

FlowTotals flowTotals(const TxRefs& entries, TimeRange range) {
  FlowTotals totals;
  for (const Tx* tx : entries) {
    if (range.contains(tx->happenedAt)) addFlow(totals, *tx);
  }
  return totals;
}

TxRefs entriesIn(const TxRefs& entries, TimeRange range) {
  TxRefs result;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(result),
               [&](const Tx* tx) { return range.contains(tx->happenedAt); });
  // The filter keeps the caller's order and the sort is stable, so entries that txByTime ranks
  // equal stay as they came in.
  std::stable_sort(result.begin(), result.end(), [](const Tx* a, const Tx* b) { return txByTime(*a, *b) < 0; });
  return result;
}

// Works from the local start of each day rather than dividing by 24 hours, because days at a clock
// change are 23 or 25 hours long.
std::vector<DayFlow> dailyFlow(const TxRefs& entries, std::chrono::year_month month) {
  const std::vector<TimePoint> starts = monthDayStarts(month);
  std::vector<DayFlow> days;
  // The list of starts ends with the start of the next month, so a 29-day month has 30 starts and
  // gives 29 days, quiet ones included as zeros.
  for (unsigned d = 1; d < starts.size(); ++d) days.push_back(DayFlow{month / std::chrono::day{d}, 0, 0});
  for (const Tx* tx : entries) {
    // Dropping times outside the month here keeps the index below within the list of days.
    if (tx->type == TxType::transfer || tx->happenedAt < starts.front() || tx->happenedAt >= starts.back()) continue;
    // The day is the last start not after the entry's time.
    const auto next = std::upper_bound(starts.begin(), starts.end(), tx->happenedAt);
    // An entry exactly at the second start makes upper_bound return index 2, and minus one gives
    // index 1, the second day.
    DayFlow& day = days[static_cast<std::size_t>(next - starts.begin()) - 1];
    FlowTotals totals{day.income, day.expense};
    addFlow(totals, *tx);
    day.income = totals.income;
    day.expense = totals.expense;
  }
  return days;
}

std::vector<CategorySlice> categoryRank(const TxRefs& entries, TxType type, TimeRange range,
                                        const CategoryFinder& findCategory) {
  std::vector<CategorySlice> slices;
  std::map<std::string, std::size_t> slotOf;
  for (const Tx* tx : entries) {
    if (tx->type != type || !range.contains(tx->happenedAt)) continue;
    static const std::string kNone;
    // Both branches are existing strings, so the reference copies nothing; a temporary empty
    // string would force a copy for each entry.
    const std::string& key = tx->categoryId ? *tx->categoryId : kNone;
    // The map holds positions, not pointers, because growing the vector may move the slices. With
    // 500 for c-food, 800 without category and 600 for c-food, the positions are 0, 1, 0 and the
    // sums 1100 and 800.
    auto [slot, fresh] = slotOf.try_emplace(key, slices.size());
    // The key doubles as the name until rankedSlices finds the category, so a deleted category
    // shows up under its id.
    if (fresh) slices.push_back(CategorySlice{key, key, "other", kMissingSliceColor, 0, 0});
    CategorySlice& slice = slices[slot->second];
    slice.cents = saturatingAdd(slice.cents, tx->baseCents);
    ++slice.count;
  }
  return rankedSlices(std::move(slices), findCategory);
}

std::vector<CategorySlice> rankedSlices(std::vector<CategorySlice> slices, const CategoryFinder& findCategory) {
  std::stable_sort(slices.begin(), slices.end(),
                   [](const CategorySlice& a, const CategorySlice& b) { return a.cents > b.cents; });
  // A slice whose category is not found keeps the name, icon and colour it came with. The finder
  // is also asked for the empty key.
  for (CategorySlice& slice : slices) {
    if (const Category* category = findCategory(slice.id)) {
      slice.name = category->name;
      slice.icon = category->icon;
      slice.color = category->color;
    }
  }
  return slices;
}

std::map<std::string, std::int64_t> accountBalances(const std::vector<Account>& accounts,
                                                    const std::vector<Tx>& transactions, const std::string& bookId) {
  std::map<std::string, const Account*> byId;
  std::map<std::string, std::int64_t> balances;
  for (const Account& account : accounts) {
    // If two accounts share an id, the first one supplies both the opening amount and the type.
    byId.try_emplace(account.id, &account);
    balances.try_emplace(account.id, account.openingCents);
  }
  auto apply = [&](const std::optional<std::string>& id, const Tx& tx) {
    if (!id) return;
    const auto found = byId.find(*id);
    if (found == byId.end()) return;
    const Account& account = *found->second;
    const std::int64_t delta = cashAccountDelta(account, tx);
    std::int64_t& balance = balances[account.id];
    // Debt is stored as a positive number, so money leaving a credit account, a negative delta,
    // has to raise its balance.
    balance = saturatingAdd(balance, owesMoney(account.type) ? saturatingNegate(delta) : delta);
  };
  for (const Tx& tx : transactions) {
    if (tx.bookId != bookId) continue;
    apply(tx.accountId, tx);
    // A transfer onto its own source is counted once, as the incoming side.
    if (tx.toAccountId != tx.accountId) apply(tx.toAccountId, tx);
  }
  return balances;
}

std::optional<std::int64_t> toBaseUnits(std::int64_t amount, const std::string& currency,
                                        const std::string& baseCurrency, const BookFx& fx) {
  // Checked before the quote, so base-currency amounts need no rate at all.
  if (currency == baseCurrency) return amount;
  const std::optional<double> rate = fxQuote(currency, baseCurrency, fx);
  if (!rate) return std::nullopt;
  return scaledUnits(amount, *rate, unitsScale(currency, baseCurrency));
}

// A liability balance is positive when we owe, a receivable balance when we are owed, so a
// negative sign moves either one to the opposite side. Settled accounts and other types have no
// side.
std::optional<CounterpartKind> counterpartKindOf(AccountType type, std::int64_t balance) {
  if (balance == 0) return std::nullopt;
  if (type == AccountType::liability) return balance < 0 ? CounterpartKind::receivable : CounterpartKind::payable;
  if (type == AccountType::receivable) return balance < 0 ? CounterpartKind::payable : CounterpartKind::receivable;
  return std::nullopt;
}

std::vector<CategorySlice> counterpartRank(CounterpartKind kind, const std::vector<Account>& accounts,
                                           const std::map<std::string, std::int64_t>& balances,
                                           const std::string& baseCurrency, const BookFx& fx,
                                           const AccountTitler& title) {
  std::vector<CategorySlice> slices;
  for (const Account& account : accounts) {
    if (account.hidden) continue;
    const std::int64_t balance = balanceOf(balances, account);
    // An empty result never equals a kind, so accounts without a side are skipped here too.
    if (counterpartKindOf(account.type, balance) != kind) continue;
    const std::optional<std::int64_t> amount = toBaseUnits(absolute(balance), account.currency, baseCurrency, fx);
    // Drops accounts without a rate and those whose converted worth comes to less than one minor
    // unit.
    if (!amount || *amount < 1) continue;
    slices.push_back(CategorySlice{account.id, title(account), account.icon, account.color, *amount, 0});
  }
  std::stable_sort(slices.begin(), slices.end(),
                   [](const CategorySlice& a, const CategorySlice& b) { return a.cents > b.cents; });
  return slices;
}

// Unlike counterpartRank, this counts hidden accounts. A liability with a negative balance adds to
// the total, since its sign is turned after conversion.
std::int64_t netWorthBase(const std::vector<Account>& accounts, const std::map<std::string, std::int64_t>& balances,
                          const std::string& baseCurrency, const BookFx& fx) {
  std::int64_t total = 0;
  for (const Account& account : accounts) {
    const std::optional<std::int64_t> worth =
        toBaseUnits(balanceOf(balances, account), account.currency, baseCurrency, fx);
    if (!worth) continue;
    total = saturatingAdd(total, owesMoney(account.type) ? saturatingNegate(*worth) : *worth);
  }
  return total;
}

std::optional<std::int64_t> corpPaymentCents(const std::vector<BookDoc>& bookDocs, const TxRefs& entries,
                                             bool corpPaymentOn, TimeRange range) {
  std::set<std::pair<std::string, std::string>> settlements;  // (document id, settlement id)
  bool anyCorp = false;
  for (const BookDoc& doc : bookDocs) {
    if (!docIsCorp(doc)) continue;
    anyCorp = true;
    // A corporate document without a settlement still makes the result a number rather than none.
    if (doc.txId) settlements.emplace(doc.id, *doc.txId);
  }
  if (!anyCorp && !corpPaymentOn) return std::nullopt;
  std::int64_t total = 0;
  for (const Tx* tx : entries) {
    if (!tx->docId || !range.contains(tx->happenedAt)) continue;
    // The document and entry ids must match as a pair, so a fee booked on the same document is not
    // counted.
    if (settlements.contains({*tx->docId, tx->id})) total = saturatingAdd(total, tx->baseCents);
  }
  return total;
}

}  // namespace voma
