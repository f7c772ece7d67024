// The kept walk after random posts, edits and deletes answers exactly what a new
// walk over the whole list answers: visibility, balances, flows, days and ranks
// (ties included), and sums that would saturate are walked again.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "state/figures/figure_walk.h"

namespace voma::tests {
namespace {

using namespace std::chrono;

// Makes the same random changes to a list of entries and to a FigureWalk over it, then compares
// the walk with the plain figure functions run over the whole list. The walk keeps a reference to
// the list, so the list is changed in place and each change is then passed to apply. When apply
// returns false, the walk is replaced by a new one before anything is read from it. The three
// ranges lie inside one another, so an entry of 3 May counts in all of them.
const TimePoint kMay = localMidnight(2026y / May / 1d);
const TimeRange kMonth = monthRange(2026y / May);
const TimeRange kYear = yearRange(2026y);
const TimeRange kDay = dayRange(2026y / May / 3d);

std::vector<Account> accountsOfBook() {
  std::vector<Account> accounts;
  // Some opening balances are not zero, so a walk that started its balances from nothing would be
  // noticed.
  const std::tuple<const char*, AccountType, const char*, std::int64_t> rows[] = {
      {"cash", AccountType::cash, "CNY", 1000},  {"card", AccountType::credit, "CNY", 0},
      {"loan", AccountType::liability, "CNY", 50}, {"usd", AccountType::debit, "USD", 7},
      {"lent", AccountType::receivable, "CNY", 0}};
  for (const auto& [id, type, currency, opening] : rows) {
    Account account;
    account.id = id;
    account.bookId = "b1";
    account.type = type;
    account.currency = currency;
    account.openingCents = opening;
    accounts.push_back(account);
  }
  return accounts;
}

// The member sees every entry but those of the hidden account that are not its own.
bool sees(const Tx& tx) { return tx.accountId != "hidden" || tx.memberId == "me"; }

// Equal seeds give equal entries, so a failing seed and step can be run again. Ids count upwards
// and do not repeat within one generator.
class RandomEntries {
 public:
  explicit RandomEntries(unsigned seed) : random_(seed) {}

  Tx next() {
    // "hidden" and "gone" have no row in accountsOfBook, so the walk also meets entries whose
    // account it does not hold.
    static const char* kAccounts[] = {"cash", "card", "loan", "usd", "lent", "hidden", "gone"};
    static const char* kCategories[] = {"c-food", "c-rent", "c-fun"};
    Tx tx;
    tx.id = "t" + std::to_string(serial_++);
    // About one entry in ten belongs to another book and must stay out of every answer.
    tx.bookId = pick(10) == 0 ? "b2" : "b1";
    const unsigned kind = pick(6);
    // Of six values, 0 to 2 give an expense, 3 and 4 an income, 5 a transfer.
    tx.type = kind < 3 ? TxType::expense : kind < 5 ? TxType::income : TxType::transfer;
    // Few amounts, so that slices often tie.
    tx.amountCents = 100 * (1 + pick(4));
    tx.baseCents = tx.amountCents;
    tx.currency = pick(5) == 0 ? "USD" : "CNY";
    tx.accountId = kAccounts[pick(std::size(kAccounts))];
    // Drawn from the same names, so a transfer may lead back to its own account or have an unknown
    // account at one end.
    if (tx.type == TxType::transfer) tx.toAccountId = kAccounts[pick(std::size(kAccounts))];
    // About a quarter of the expenses and incomes stay without a category.
    if (tx.type != TxType::transfer && pick(4) != 0) tx.categoryId = kCategories[pick(std::size(kCategories))];
    tx.memberId = pick(2) == 0 ? "me" : "other";
    // Around May 2026, a few to the hour of the one day asked for.
    tx.happenedAt = pick(4) == 0 ? localMidnight(2026y / May / 3d) + hours{pick(24)} : kMay + hours{pick(24 * 75)} - days{14};
    return tx;
  }

  // `below` must not be zero, as it is the divisor.
  unsigned pick(std::size_t below) { return static_cast<unsigned>(random_() % below); }

 private:
  std::mt19937 random_;
  int serial_ = 0;
};

// What a walk over the whole list answers, from the figure functions themselves.
void expectSameAsNewWalk(FigureWalk& walk, const std::vector<Tx>& list, const std::vector<Account>& accounts,
                         const std::string& step) {
  // Holds pointers into the list, so the comparison also fails when the walk still points at
  // places from before the list grew or closed a gap.
  TxRefs visible;
  for (const Tx& tx : list) {
    if (tx.bookId == "b1" && sees(tx)) visible.push_back(&tx);
  }
  // Finds no category for either side, so a difference in ranks comes from the sums, counts or
  // order.
  const CategoryFinder find = [](const std::string&) -> const Category* { return nullptr; };
  // A failed assertion only leaves this helper; the caller has to check HasFailure to stop.
  ASSERT_EQ(walk.visible(), visible) << step;
  EXPECT_EQ(walk.balances(), accountBalances(accounts, list, "b1")) << step;
  // Asking for these figures also leaves them in the walk, so the next changes are applied to kept
  // figures and not only to the entries.
  for (const TimeRange range : {kDay, kMonth, kYear}) {
    EXPECT_EQ(walk.flow(range), flowTotals(visible, range)) << step;
    for (TxType type : {TxType::expense, TxType::income, TxType::transfer}) {
      EXPECT_EQ(walk.categoryRank(type, range, find), categoryRank(visible, type, range, find)) << step;
    }
  }
  // The random times run from mid-April to the end of June, so each of these months receives
  // entries.
  for (year_month month : {2026y / April, 2026y / May, 2026y / June}) {
    EXPECT_EQ(walk.daily(month), dailyFlow(visible, month)) << step;
  }
}

TEST(FigureWalkTest, RandomChangesMatchANewWalk) {
  const std::vector<Account> accounts = accountsOfBook();
  for (unsigned seed : {1u, 2u, 3u}) {
    RandomEntries entries(seed);
    std::vector<Tx> list;
    for (int i = 0; i < 60; ++i) list.push_back(entries.next());
    auto walk = std::make_unique<FigureWalk>(list, "b1", accounts, sees);
    expectSameAsNewWalk(*walk, list, accounts, "built");
    int applied = 0;
    for (int step = 0; step < 400; ++step) {
      // One to three changes between two readings, as notifications may come.
      std::vector<TxChange> changes;
      const unsigned count = 1 + entries.pick(3);
      for (unsigned c = 0; c < count; ++c) {
        const unsigned what = list.empty() ? 0 : entries.pick(3);
        if (what == 0) {
          list.push_back(entries.next());
          changes.push_back(TxChange{std::nullopt, list.back(), list.size() - 1});
        } else if (what == 1) {
          const std::size_t index = entries.pick(list.size());
          Tx edited = entries.next();
          edited.id = list[index].id;
          edited.bookId = list[index].bookId;
          if (entries.pick(2) == 0) edited.categoryId = list[index].categoryId;  // only the amount moves
          // Recorded before the list is overwritten, because the old entry is copied from there.
          changes.push_back(TxChange{list[index], edited, index});
          list[index] = edited;
        } else {
          const std::size_t index = entries.pick(list.size());
          // The entry and its place are taken before the erase, which moves the later entries down
          // by one.
          changes.push_back(TxChange{list[index], std::nullopt, index});
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        }
      }
      bool exact = true;
      // Applied in the order they were made, since each index counts places as they were after
      // that change. Nothing more is applied after the first refusal, because the walk is then
      // spoilt.
      for (const TxChange& change : changes) exact = exact && walk->apply(change, sees);
      if (exact) {
        ++applied;
      } else {
        walk = std::make_unique<FigureWalk>(list, "b1", accounts, sees);
      }
      expectSameAsNewWalk(*walk, list, accounts, "seed " + std::to_string(seed) + " step " + std::to_string(step));
      if (HasFailure()) return;
    }
    EXPECT_EQ(applied, 400) << "every change of small amounts is applied, none walked again";
  }
}

TEST(FigureWalkTest, SumsThatWouldSaturateAreWalkedAgain) {
  const std::vector<Account> accounts = accountsOfBook();
  // This is 2^62: one such amount fits in the signed sum, while two make 2^63, one more than its
  // maximum.
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  RandomEntries entries(9);
  std::vector<Tx> list;
  Tx big = entries.next();
  big.bookId = "b1";
  big.type = TxType::income;
  big.accountId = "cash";
  big.currency = "CNY";
  big.happenedAt = kMay;
  big.amountCents = big.baseCents = kHuge;
  list.push_back(big);
  auto walk = std::make_unique<FigureWalk>(list, "b1", accounts, sees);
  expectSameAsNewWalk(*walk, list, accounts, "one huge entry");

  big.id = "second";
  list.push_back(big);
  EXPECT_FALSE(walk->apply(TxChange{std::nullopt, big, 1}, sees)) << "the income would saturate";
  walk = std::make_unique<FigureWalk>(list, "b1", accounts, sees);
  expectSameAsNewWalk(*walk, list, accounts, "saturated");
  // The new walk stops at the maximum instead of wrapping round to a negative sum.
  EXPECT_EQ(walk->flow(kMonth).income, std::numeric_limits<std::int64_t>::max());

  list.pop_back();
  // The remaining entry would fit again, but the capped sum has lost a cent: the maximum less 2^62
  // is 2^62 - 1. Subtracting would therefore give a wrong income, and only a new walk is right.
  EXPECT_FALSE(walk->apply(TxChange{big, std::nullopt, 1}, sees)) << "a saturated walk is never changed";
}

}  // namespace
}  // namespace voma::tests
