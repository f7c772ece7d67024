#pragma once
// The cards of the home page: each card's kind and periods, the default set, the
// reading of stored cards, and the figures the state hands to the pages.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

enum class DashPeriod { today, week, month, year };
inline constexpr std::array<std::string_view, 4> kDashPeriodNames{"today", "week", "month", "year"};

enum class DashCardType { periodFlow, monthDailyChart, monthIncomeRank, monthExpenseRank, netWorth, receivable, payable };
inline constexpr std::array<std::string_view, 7> kDashCardTypeNames{
    "periodFlow", "monthDailyChart", "monthIncomeRank", "monthExpenseRank", "netWorth", "receivable", "payable"};

enum class CounterpartKind { receivable, payable };
inline constexpr std::array<std::string_view, 2> kCounterpartKindNames{"receivable", "payable"};

struct DashCard {
  std::string id;
  DashCardType type = DashCardType::periodFlow;
  std::vector<DashPeriod> periods;  // never empty, no repeats, in declared order

  // Older type names are read as their successors; no known period gives [month].
  static DashCard fromJson(const Json& obj);
  Json toJson() const;
  DashCard copyWith(std::vector<DashPeriod> newPeriods) const;
  bool operator==(const DashCard&) const = default;
};

std::vector<DashCard> defaultDashCards();
// Splits a flow card that mixes today with longer periods into a today card and a span card.
std::vector<DashCard> splitTodayDash(const std::vector<DashCard>& cards);
bool isTodayDash(const DashCard& card);
bool isSpanDash(const DashCard& card);
std::vector<DashPeriod> sortedPeriods(const std::vector<DashPeriod>& periods);

// Income and expense over one period, base-currency minor units; transfers not counted.
struct FlowTotals {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  bool operator==(const FlowTotals&) const = default;
};

struct DayFlow {
  std::chrono::year_month_day day;  // local date
  std::int64_t income = 0;
  std::int64_t expense = 0;
  bool operator==(const DayFlow&) const = default;
};

inline constexpr std::int64_t kMissingSliceColor = 0xff6b6560;

// One ranked category, or one counterpart account.
struct CategorySlice {
  std::string id;
  std::string name;
  std::string icon = "other";
  std::int64_t color = kMissingSliceColor;  // ARGB
  std::int64_t cents = 0;  // base-currency minor units, never negative
  int count = 0;           // entries; 0 for counterparts
  bool operator==(const CategorySlice&) const = default;
};

}  // namespace voma
