#pragma once
// The account rows of a document's page and the cashier's payment in another
// currency: which account each row names, which rows pick an account and from
// which list, the currency the document amount counts in, and the pay-out
// estimated from the book's rates. Amounts keep the decimals of their own
// currency (8 for BTC and ETH), so that a pay-out in BTC is not off by a million.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/account.h"

namespace voma {

class AppState;
struct AppLocalizations;

enum class DocPageMode { readOnly, editing, acting };

// What the page chose: the paying account, the deposit-to account, and whether
// the edit fields were seeded from the document.
struct DocPageChoice {
  std::optional<std::string> payFrom;
  std::optional<std::string> to;
  bool seeded = false;
};

enum class DocAccountList { none, cashier, visible };

struct DocAccountRow {
  QString label;
  std::string accountId;
  DocAccountList offers = DocAccountList::none;
  bool picksTo = false;  // a pick replaces the deposit-to account, else the paying one
};

// A visible account's title with its currency; "<name> (deleted)", "Deleted account"
// or "Hidden account" otherwise; empty without an id.
QString docAccountTitle(const AppState& state, const AppLocalizations& t, const std::optional<std::string>& id);

std::vector<DocAccountRow> docAccountRows(const AppState& state, const AppLocalizations& t, const BookDoc& doc,
                                          DocPageMode mode, bool atCashier, const DocPageChoice& choice);

// The accounts a picker row offers.
std::vector<Account> docOfferedAccounts(const AppState& state, const BookDoc& doc, DocAccountList list);

// The currency the document amount counts in; none for kinds without one.
std::optional<std::string> docCurrency(const AppState& state, const BookDoc& doc, const DocPageChoice& choice);
// The code shown with the amount: the document currency, else the kind's fallback.
std::string docShownCode(const AppState& state, const BookDoc& doc, const DocPageChoice& choice);

// Paying from the account is a payment in another currency than the document's.
bool docCrossPay(const AppState& state, const BookDoc& doc, const DocPageChoice& choice, const std::string& accountId);

// The document amount converted into the paying account's currency, as plain
// text in that currency's decimals; empty without rates or a result above 0.
std::string docPayOutEstimate(const AppState& state, const BookDoc& doc, const DocPageChoice& choice,
                              const std::string& accountId);
// "≈ rate" from the document currency to the account's; empty without a rate.
std::string docPayRate(const AppState& state, const BookDoc& doc, const DocPageChoice& choice,
                       const std::string& accountId);

}  // namespace voma
