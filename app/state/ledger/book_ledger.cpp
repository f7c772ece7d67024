// The ledger's look-ups and amounts: entries by id and as the member sees them,
// base-currency amounts, and the names a change text shows.
#include "state/ledger/book_ledger.h"

#include "domain/money/tx_base.h"
#include "domain/records/account_title.h"
#include "state/members/book_members.h"
#include "state/owned_task.h"

namespace voma {

// Answers questions about the rows held in StateCore without changing them: single entries, a
// book's visible list, converted amounts and display names. BookMembers decides what this member
// may see, and places_ finds an entry by id without a pass over the list. Amounts use the open
// book's base currency and rates, whichever entry they come from. startTask_ is the way into
// background work, tied to lifetime_, which the destructor ends.
BookLedger::BookLedger(StateCore& core, LedgerHost& host, const BookMembers& members)
    : core_(core), host_(host), members_(members) {}

BookLedger::~BookLedger() { lifetime_.end(); }

// The watch is taken before the work starts, and the same one goes both to startOwned and to the
// work itself. The closure owns the work function, so the caller's copy need not outlive this
// call.
Pending BookLedger::startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work) {
  const LifeWatch alive = lifetime_.watch();
  return startOwned(alive, [alive, work = std::move(work)]() { return work(alive); });
}

// ---- look-ups ----------------------------------------------------------------

std::optional<Tx> BookLedger::txById(const std::string& id) const {
  // Only the open book is searched. The caller gets a copy, which stays valid when the list is
  // later changed or reallocated.
  const BookRows& rows = core_.rows();
  const std::optional<std::size_t> place = places_.find(rows.transactions, rows.currentBookId, id);
  if (!place) return std::nullopt;
  return rows.transactions[*place];
}

std::vector<Tx> BookLedger::bookTx(const std::string& bookId) const {
  std::vector<Tx> visible;
  // The visibility test is built once for the book and then applied to each of its entries.
  const auto sees = members_.txVisibility(bookId);
  for (const Tx& each : core_.rows().transactions) {
    if (each.bookId == bookId && sees(each)) visible.push_back(each);
  }
  sortByTime(visible);
  return visible;
}

std::optional<Account> BookLedger::visibleAccount_(const std::string& accountId) const {
  const Account* found = core_.rows().openBookAccount(accountId);
  // An unknown account and a hidden one give the same answer, so callers treat both as absent.
  if (!found || !members_.canSeeAccount(accountId)) return std::nullopt;
  return *found;
}

std::string BookLedger::openBaseCurrency_() const { return core_.baseCurrencyOf(core_.rows().currentBookId); }

// A book not in the catalog counts as a cloud book: its keys are queued, not lost.
bool BookLedger::isCloudBook_(const std::string& bookId) const {
  return !core_.bookById(bookId) || core_.livesOnServer(bookId);
}

// ---- amounts -------------------------------------------------------------------

std::int64_t BookLedger::baseCents(std::int64_t amountCents, const std::string& currency) const {
  const BookRows& rows = core_.rows();
  return baseCentsOf(amountCents, currency, openBaseCurrency_(), rows.fxOf(rows.currentBookId));
}

std::optional<std::int64_t> BookLedger::incomingFor(std::int64_t amountCents, const std::string& fromCurrency,
                                                    const std::optional<std::string>& toCurrency,
                                                    std::optional<std::int64_t> typedCents) const {
  std::optional<std::string_view> to;
  // The view points into the caller's string, which outlives this call.
  if (toCurrency) to = *toCurrency;
  const BookRows& rows = core_.rows();
  return incomingCentsFor(amountCents, fromCurrency, to, typedCents, rows.fxOf(rows.currentBookId));
}

// ---- names in change texts -------------------------------------------------------

std::string BookLedger::accountName_(const std::optional<std::string>& accountId) const {
  if (!accountId || accountId->empty()) return "";
  const auto found = visibleAccount_(*accountId);
  // An account hidden from this member yields an empty name, so a change text does not reveal its
  // title.
  return found ? accountTitle(*found, core_.rows().merchants, false) : "";
}

std::string BookLedger::categoryName_(const std::optional<std::string>& categoryId) const {
  if (!categoryId) return "";
  const Category* found = core_.rows().categoryFor(*categoryId);
  return found ? found->name : "";
}

}  // namespace voma
