#pragma once
// The figures of the home board, the category report and the net-worth card,
// computed from one book's entries and accounts. Pure: the caller hands in the
// entries the member may see and the accounts its rights cover.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/access/book_doc.h"
#include "domain/figures/calendar_range.h"
#include "domain/records/category.h"
#include "domain/figures/dashboard.h"
#include "domain/money/fx.h"
#include "domain/records/tx.h"

namespace voma {

using TxRefs = std::vector<const Tx*>;

// Incomes and expenses whose time lies in the range; transfers never count.
FlowTotals flowTotals(const TxRefs& entries, TimeRange range);

// The entries of the range, newest first (equal times keep their order).
TxRefs entriesIn(const TxRefs& entries, TimeRange range);

// One day per calendar day of the month, with that day's incomes and expenses.
std::vector<DayFlow> dailyFlow(const TxRefs& entries, std::chrono::year_month month);

// Finds a category by id for naming a slice.
using CategoryFinder = std::function<const Category*(const std::string& id)>;

// One slice per category key (the empty key for entries without category) of
// entries of exactly this type in the range, largest total first.
std::vector<CategorySlice> categoryRank(const TxRefs& entries, TxType type, TimeRange range,
                                        const CategoryFinder& findCategory);

// Slices in the order a walk over the entries first met them, ranked largest total
// first (equal totals keep that order) and named after their categories.
std::vector<CategorySlice> rankedSlices(std::vector<CategorySlice> slices, const CategoryFinder& findCategory);

// Every account's balance from the entries of its book, in one walk: opening amount
// plus each entry's effect, debt counted positive on credit and liability accounts.
std::map<std::string, std::int64_t> accountBalances(const std::vector<Account>& accounts,
                                                    const std::vector<Tx>& transactions, const std::string& bookId);

// An amount of the account's currency in base-currency minor units; none without
// a rate (or when it does not fit).
std::optional<std::int64_t> toBaseUnits(std::int64_t amount, const std::string& currency,
                                        const std::string& baseCurrency, const BookFx& fx);

// Which side a counterpart account stands on, if any, by its type and balance.
std::optional<CounterpartKind> counterpartKindOf(AccountType type, std::int64_t balance);

using AccountTitler = std::function<std::string(const Account&)>;

// The visible, shown accounts on the requested side, by their worth in base units.
std::vector<CategorySlice> counterpartRank(CounterpartKind kind, const std::vector<Account>& accounts,
                                           const std::map<std::string, std::int64_t>& balances,
                                           const std::string& baseCurrency, const BookFx& fx,
                                           const AccountTitler& title);

// What the accounts are worth together in base units; debts subtract, accounts
// without a rate are left out.
std::int64_t netWorthBase(const std::vector<Account>& accounts, const std::map<std::string, std::int64_t>& balances,
                          const std::string& baseCurrency, const BookFx& fx);

// Base units of the settlements of corporate payments in the range; none when the
// book has no corporate payment and the corporate route is off.
std::optional<std::int64_t> corpPaymentCents(const std::vector<BookDoc>& bookDocs, const TxRefs& entries,
                                             bool corpPaymentOn, TimeRange range);

}  // namespace voma
