// Ledger look-ups, change records, base-currency amounts and the questions the
// entry sheet asks before it saves.
#include <algorithm>

#include "domain/money/currencies.h"
#include "domain/pairing/member_device.h"
#include "domain/money/tx_base.h"
#include "domain/common/white_space.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

template <class Row>
std::vector<Row> ofBook(const std::vector<Row>& rows, const std::string& bookId) {
  std::vector<Row> result;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
               [&](const Row& row) { return row.bookId == bookId; });
  return result;
}

// Kept only where the currency's minor units are not hundredths.
std::optional<std::string> unusualCurrency(const std::optional<std::string>& code) {
  if (!code || currencyDecimals(*code) == 2) return std::nullopt;
  return code;
}

bool addRight(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.addExpense;
    case TxType::income: return perms.addIncome;
    case TxType::transfer: return perms.addTransfer;
  }
  return false;
}

bool approvalRight(const ResolvedPerms& perms, TxType type) {
  switch (type) {
    case TxType::expense: return perms.approveExpense;
    case TxType::income: return perms.approveIncome;
    case TxType::transfer: return perms.approveTransfer;
  }
  return false;
}

bool featureOn(const BookFeatures& features, TxType type) {
  switch (type) {
    case TxType::expense: return features.expense;
    case TxType::income: return features.income;
    case TxType::transfer: return features.transfer;
  }
  return false;
}

}  // namespace

// ---- look-ups ----------------------------------------------------------------

std::optional<Account> AppState::account(const std::string& accountId) const {
  const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const Account& each) {
    return each.id == accountId && each.bookId == currentBookId;
  });
  if (found == accounts.end() || !members_->canSeeAccount(accountId)) return std::nullopt;
  return *found;
}

std::vector<Account> AppState::bookAccounts(const std::string& bookId) const { return ofBook(accounts, bookId); }

std::vector<Account> AppState::accountsOf(const std::string& bookId) const { return members_->visibleAccountsOf(bookId); }

std::optional<Category> AppState::category(const std::optional<std::string>& categoryId) const {
  if (!categoryId) return std::nullopt;
  const Category* found = categoryFor_(*categoryId);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<Merchant> AppState::merchantById(const std::optional<std::string>& merchantId) const {
  if (!merchantId) return std::nullopt;
  const auto found = std::find_if(merchants.begin(), merchants.end(),
                                  [&](const Merchant& each) { return each.id == *merchantId; });
  if (found == merchants.end()) return std::nullopt;
  return *found;
}

std::vector<Merchant> AppState::merchantsOf(const std::string& bookId) const { return ofBook(merchants, bookId); }

BookFx AppState::fxOf(const std::string& bookId) const {
  const auto found = bookFx_.find(bookId);
  return found == bookFx_.end() ? BookFx{} : found->second;
}

BookFeatures AppState::featuresOf(const std::string& bookId) const {
  const auto found = bookFeatures_.find(bookId);
  return found == bookFeatures_.end() ? BookFeatures{} : found->second;
}

std::optional<Tx> AppState::txById(const std::string& id) const {
  const std::optional<std::size_t> place = txPlaces_.find(transactions, currentBookId, id);
  if (!place) return std::nullopt;
  return transactions[*place];
}

std::optional<BookDoc> AppState::docById(const std::optional<std::string>& docId) const {
  if (!docId || docId->empty()) return std::nullopt;
  const auto found = std::find_if(bookDocs_.begin(), bookDocs_.end(), [&](const BookDoc& each) {
    return each.id == *docId && each.bookId == currentBookId;
  });
  if (found == bookDocs_.end()) return std::nullopt;
  return *found;
}

std::vector<Tx> AppState::bookTx(const std::string& bookId) const {
  std::vector<Tx> visible;
  const auto sees = members_->txVisibility(bookId);
  for (const Tx& each : transactions) {
    if (each.bookId == bookId && sees(each)) visible.push_back(each);
  }
  sortByTime(visible);
  return visible;
}

// ---- change records and amounts ------------------------------------------------

OpRecord AppState::op(const std::string& action, const std::string& scope, const OpFields& fields) {
  OpRecord record;
  record.id = nextId("rec");
  record.at = Clock::now();
  record.actorId = members_->meOf(currentBookId).id;
  if (looksLikeDeviceId(device.deviceId)) record.deviceId = device.deviceId;
  record.scope = scope;
  record.action = action;
  record.txType = fields.txType;
  record.fromCents = fields.fromCents;
  record.toCents = fields.toCents;
  record.fromCurrency = unusualCurrency(fields.fromCurrency);
  record.toCurrency = unusualCurrency(fields.toCurrency);
  record.text = fields.text;
  record.subjectId = fields.subjectId;
  return record;
}

std::int64_t AppState::baseCents(std::int64_t amountCents, const std::string& currency) const {
  return baseCentsOf(amountCents, currency, book().baseCurrency, fxOf(currentBookId));
}

std::optional<std::int64_t> AppState::incomingFor(std::int64_t amountCents, const std::string& fromCurrency,
                                                  const std::optional<std::string>& toCurrency,
                                                  std::optional<std::int64_t> typedCents) const {
  std::optional<std::string_view> to;
  if (toCurrency) to = *toCurrency;
  return incomingCentsFor(amountCents, fromCurrency, to, typedCents, fxOf(currentBookId));
}

std::string AppState::accountName_(const std::optional<std::string>& accountId) const {
  if (!accountId || accountId->empty()) return "";
  const auto found = account(*accountId);
  return found ? setup_->accountTitle(*found, false) : "";
}

std::string AppState::categoryName_(const std::optional<std::string>& categoryId) const {
  const auto found = category(categoryId);
  return found ? found->name : "";
}

// ---- what the entry sheet asks ---------------------------------------------------

bool AppState::canCompose(TxType type) const {
  return featureOn(features(), type) && addRight(members_->permsOf(members_->meOf(currentBookId), currentBookId), type);
}

bool AppState::txNeedsApproval(TxType type) const {
  const Person me = members_->meOf(currentBookId);
  if (me.role == MemberRole::owner) return false;
  return approvalRight(members_->permsOf(me, currentBookId), type);
}

bool AppState::approvalBlockedByCrypto(TxType type, const std::string& accountId,
                                       const std::optional<std::string>& toAccountId) const {
  return txNeedsApproval(type) && !docAccountsAllowed_(accountId, toAccountId);
}

bool AppState::docAccountsAllowed_(const std::string& accountId, const std::optional<std::string>& toAccountId) const {
  auto allowed = [&](const std::string& id) {
    const auto found = account(id);
    return !found || currencyDecimals(found->currency) == 2;
  };
  return (accountId.empty() || allowed(accountId)) && (!toAccountId || toAccountId->empty() || allowed(*toAccountId));
}

}  // namespace voma
