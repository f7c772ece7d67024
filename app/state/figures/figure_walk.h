#pragma once
// What every figure of the current book walks once: the entries the member may
// see, the accounts its rights cover and their balances, and the figures asked for
// since (flows, days of a month, category ranks). After one entry is posted,
// edited or deleted, `apply` adds that entry's difference to all of them instead
// of walking every entry again; the answers are exactly those of a new walk. When
// a difference cannot be applied exactly, `apply` says so and the walk is rebuilt.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "domain/figures/figures.h"

namespace voma {

// One entry of the list posted (no before), edited (both) or deleted (no after),
// at this place of the list: the place it was deleted from, or where it now is.
struct TxChange {
  std::optional<Tx> before;
  std::optional<Tx> after;
  std::size_t index = 0;
};

class FigureWalk {
 public:
  using Sees = std::function<bool(const Tx&)>;

  // Walks the book's entries of `list`; the walk reads `list` again later, so it
  // must outlive the walk and change only as the changes applied say.
  FigureWalk(const std::vector<Tx>& list, std::string bookId, std::vector<Account> accounts, const Sees& sees);
  // It holds places in its own accounts and balances.
  FigureWalk(const FigureWalk&) = delete;
  FigureWalk& operator=(const FigureWalk&) = delete;

  // False when the change cannot be applied exactly; the walk is then spoilt.
  bool apply(const TxChange& change, const Sees& sees);

  const std::string& bookId() const { return bookId_; }
  // The entries the member sees, in the list's order.
  const TxRefs& visible();
  const std::vector<Account>& accounts() const { return accounts_; }
  const std::map<std::string, std::int64_t>& balances() const { return balances_; }

  // What flowTotals, dailyFlow and categoryRank answer over `visible()`.
  FlowTotals flow(TimeRange range);
  std::vector<DayFlow> daily(std::chrono::year_month month);
  std::vector<CategorySlice> categoryRank(TxType type, TimeRange range, const CategoryFinder& findCategory);

 private:
  struct Slice {
    std::int64_t cents = 0;
    int count = 0;
    std::size_t first = 0;  // the list place of its first entry: ties keep that order
    bool firstGone = false;  // that entry left and the next one is not known
  };
  using Rank = std::map<std::string, Slice>;
  struct Month {
    std::vector<TimePoint> starts;
    std::vector<DayFlow> days;
  };
  using RankKey = std::tuple<TxType, TimePoint, TimePoint>;
  // The first account of an id and that id's balance.
  struct AccountSlot {
    const Account* account = nullptr;
    std::int64_t* balance = nullptr;
  };

  void addBalances(const Tx& tx, int sign);
  void addFigures(const Tx& tx, std::size_t index, int sign);
  void addSlice(Rank& rank, const Tx& tx, std::size_t index, int sign);
  void shiftPlacesAfter(std::size_t index);
  void addSeen(std::size_t place, std::size_t index, TimePoint at);
  void dropSeen(std::size_t place);
  TxRefs seenIn(TimeRange range) const;
  bool addMagnitude(std::int64_t amount, int sign);
  Rank rankOf(TxType type, TimeRange range);
  void forgetFiguresWhenMany();

  const std::vector<Tx>& list_;
  std::string bookId_;
  std::vector<Account> accounts_;
  // Looked up for every entry a walk meets: hashed, keyed by views of accounts_' ids.
  std::unordered_map<std::string_view, AccountSlot> accountById_;
  std::map<std::string, std::int64_t> balances_;
  std::vector<std::size_t> visibleIndex_;  // ascending places in list_
  // The time of each of those entries: a figure over a range looks only at the
  // entries in it, not at every entry the member sees.
  std::vector<TimePoint> visibleAt_;
  TxRefs visible_;
  bool visibleStale_ = true;
  // Every amount the sums above are made of, added up without sign: while it fits
  // in a signed sum, no sum saturates in any order, so adding and taking away is exact.
  std::uint64_t magnitude_ = 0;
  bool exact_ = true;

  std::map<std::pair<TimePoint, TimePoint>, FlowTotals> flows_;
  std::map<std::chrono::year_month, Month> months_;
  std::map<RankKey, Rank> ranks_;
};

}  // namespace voma
