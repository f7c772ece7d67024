// Look-ups over the loaded books that every screen reads, and the change-record
// builder every operation shares.
#include <algorithm>

#include "domain/money/currencies.h"
#include "domain/pairing/member_device.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

template <class Row>
std::vector<Row> ofBook(const std::vector<Row>& rows, const std::string& bookId) {
  std::vector<Row> result;
  // Rows keep their order in the list, and a book without rows gives an empty vector.
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(result),
               [&](const Row& row) { return row.bookId == bookId; });
  return result;
}

// Kept only where the currency's minor units are not hundredths.
std::optional<std::string> unusualCurrency(const std::optional<std::string>& code) {
  // EUR has two decimals and gives nullopt, while JPY has none and is kept; a missing code gives
  // nullopt too, so the result alone cannot tell it from a two-decimal currency.
  if (!code || currencyDecimals(*code) == 2) return std::nullopt;
  return code;
}

}  // namespace

// ---- look-ups ----------------------------------------------------------------

std::optional<Account> AppState::account(const std::string& accountId) const {
  const Account* found = rows_.openBookAccount(accountId);
  // An account hidden from the member looks the same to the caller as one that was not found.
  if (!found || !members_->canSeeAccount(accountId)) return std::nullopt;
  return *found;
}

// Takes every account of the book, with no visibility check; accountsOf asks members_ for the
// visible ones instead.
std::vector<Account> AppState::bookAccounts(const std::string& bookId) const { return ofBook(accounts, bookId); }

std::vector<Account> AppState::accountsOf(const std::string& bookId) const { return members_->visibleAccountsOf(bookId); }

std::optional<Category> AppState::category(const std::optional<std::string>& categoryId) const {
  if (!categoryId) return std::nullopt;
  const Category* found = rows_.categoryFor(*categoryId);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<Merchant> AppState::merchantById(const std::optional<std::string>& merchantId) const {
  if (!merchantId) return std::nullopt;
  // Searches the merchants of all loaded books, since only the id is compared.
  const auto found = std::find_if(merchants.begin(), merchants.end(),
                                  [&](const Merchant& each) { return each.id == *merchantId; });
  if (found == merchants.end()) return std::nullopt;
  return *found;
}

std::vector<Merchant> AppState::merchantsOf(const std::string& bookId) const { return ofBook(merchants, bookId); }

BookFx AppState::fxOf(const std::string& bookId) const { return rows_.fxOf(bookId); }

BookFeatures AppState::featuresOf(const std::string& bookId) const { return rows_.featuresOf(bookId); }

std::optional<BookDoc> AppState::docById(const std::optional<std::string>& docId) const {
  if (!docId || docId->empty()) return std::nullopt;
  const auto found = std::find_if(rows_.docs.begin(), rows_.docs.end(), [&](const BookDoc& each) {
    // The id alone is not enough: a document of a book other than the current one gives nullopt.
    return each.id == *docId && each.bookId == currentBookId;
  });
  if (found == rows_.docs.end()) return std::nullopt;
  return *found;
}

// ---- change records --------------------------------------------------------------

OpRecord AppState::op(const std::string& action, const std::string& scope, const OpFields& fields) {
  OpRecord record;
  // Taking an id moves seq_ on and calls persistCatalogSoon_, so building a record changes state
  // even if the record is then thrown away.
  record.id = nextId("rec");
  record.at = Clock::now();
  // The actor comes from the current book, so currentBookId must already name the book the change
  // belongs to.
  record.actorId = members_->meOf(currentBookId).id;
  // Any other value leaves the field as OpRecord set it up.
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

}  // namespace voma
