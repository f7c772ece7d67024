/*
 * Works out what a document's page shows about accounts: the rows, the accounts a picker offers,
 * the document's currency and the estimate for paying from an account in another one.
 * docAccountRows marks each row with the list it offers, and docOfferedAccounts turns that mark
 * into accounts. docCurrency settles the currency from the page's choice or the document, and
 * docCrossPay compares it with the paying account. The estimate and the rate both pass through
 * docCrossPay first, so they stay empty when the currencies match or one is unknown. Nothing here
 * changes the state.
 */
#include "features/docs/doc_account_rows.h"

#include <algorithm>

#include "domain/amounts/amount_text.h"
#include "domain/money/fx.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Ignores case, so "btc" counts as well. The lambda takes unsigned char because toupper is
// undefined for negative char values.
bool isCrypto(const std::string& currency) {
  std::string upper = currency;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper == "BTC" || upper == "ETH";
}

bool paysAcrossCurrencies(BookDocKind kind) {
  return kind == BookDocKind::reimburse || kind == BookDocKind::payment || kind == BookDocKind::advance;
}

// The page's choice counts only once the page is seeded and the choice is not empty. Unseeded with
// "b" chosen, or seeded with "" chosen, the result is the document's own account, which may itself
// be missing.
std::optional<std::string> chosenOr(const std::optional<std::string>& chosen, bool seeded,
                                    const std::optional<std::string>& own) {
  return seeded && chosen && !chosen->empty() ? chosen : own;
}

// Empty both for a missing id and for an account the state does not give, so callers must bring
// their own fallback or treat the currency as unknown.
std::optional<std::string> currencyOf(const AppState& state, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const std::optional<Account> account = state.account(*id);
  if (!account) return std::nullopt;
  return account->currency;
}

}  // namespace

// An account the state can give shows its normal title. The other texts apply only after that
// lookup fails, and no id at all gives an empty title.
QString docAccountTitle(const AppState& state, const AppLocalizations& t, const std::optional<std::string>& id) {
  if (!id || id->empty()) return {};
  if (const std::optional<Account> account = state.account(*id)) {
    return QString::fromStdString(state.setup().accountTitle(*account));
  }
  // No value and an empty value differ here: no value means the account is not known as deleted
  // and is called hidden, while an empty one means it was deleted without a name being kept.
  const std::optional<std::string> deleted = state.setup().deletedAccountName(*id);
  if (!deleted) return t.pick("Hidden account", "Скрытый счёт", "隐藏账户");
  if (deleted->empty()) return t.pick("Deleted account", "Удалённый счёт", "已删除账户");
  return QString::fromStdString(*deleted) + t.pick(" (deleted)", " (удалён)", "（已删除）");
}

// Builds the rows in the order they are shown. The last field of a picker row is true where the
// pick is read from choice.to and false where it is read from choice.payFrom.
std::vector<DocAccountRow> docAccountRows(const AppState&, const AppLocalizations& t, const BookDoc& doc,
                                          DocPageMode mode, bool atCashier, const DocPageChoice& choice) {
  // atCashier counts only in acting mode, so cashier and editing are never both true and the order
  // of their branches does not matter.
  const bool cashier = mode == DocPageMode::acting && atCashier;
  const bool editing = mode == DocPageMode::editing;
  // Taken as they are, seeded or not, because a picker shows the choice itself. Read-only rows go
  // through chosenOr instead.
  const std::string payFrom = choice.payFrom.value_or("");
  const std::string chosenTo = choice.to.value_or("");
  const QString depositTo = t.pick("Deposit to", "Зачислить на", "存入账户");
  std::vector<DocAccountRow> rows;
  switch (doc.kind) {
    case BookDocKind::reimburse:
      // Editing gets the read-only row as well: only the cashier picks the account that pays a
      // reimbursement.
      rows.push_back(cashier ? DocAccountRow{t.pick("Pay from", "Оплатить со счёта", "付款账户"), payFrom,
                                             DocAccountList::cashier, false}
                             : DocAccountRow{t.pick("Pay from", "Оплатить со счёта", "付款账户"),
                                             doc.fromAccountId.value_or("")});
      break;
    case BookDocKind::advance: {
      if (editing) {
        // A choice of "" stays empty here and does not fall back to the document's account, unlike
        // with chosenOr below.
        rows.push_back({depositTo, choice.to.value_or(doc.toAccountId.value_or("")), DocAccountList::visible, true});
      } else {
        rows.push_back({depositTo, chosenOr(choice.to, choice.seeded, doc.toAccountId).value_or("")});
      }
      const QString from = t.pick("Transfer from", "Списать со счёта", "转出账户");
      rows.push_back(cashier ? DocAccountRow{from, payFrom, DocAccountList::cashier, false}
                             : DocAccountRow{from, doc.fromAccountId.value_or("")});
      break;
    }
    case BookDocKind::payment: {
      const QString paying = t.pick("Paying account", "Счёт оплаты", "付款账户");
      if (cashier) rows.push_back({paying, payFrom, DocAccountList::cashier, false});
      else if (editing) rows.push_back({paying, payFrom, DocAccountList::visible, false});
      else rows.push_back({paying, chosenOr(choice.payFrom, choice.seeded, doc.fromAccountId).value_or("")});
      break;
    }
    case BookDocKind::collect: {
      // The receivable row is read-only in every mode and falls back to the from account if the
      // document names no receivable.
      rows.push_back({t.pick("Receivable", "Дебиторка", "应收账户"),
                      doc.receivableAccountId.value_or(doc.fromAccountId.value_or(""))});
      if (cashier) rows.push_back({depositTo, chosenTo, DocAccountList::cashier, true});
      else if (editing) rows.push_back({depositTo, chosenTo, DocAccountList::visible, true});
      else rows.push_back({depositTo, chosenOr(choice.to, choice.seeded, doc.toAccountId).value_or("")});
      break;
    }
    // These kinds ignore the mode and the page's choice. Without a to account, the second row is
    // removed below and only the first is left.
    case BookDocKind::expense:
    case BookDocKind::income:
    case BookDocKind::transfer:
      rows.push_back({t.pick("Account", "Счёт", "账户"), doc.fromAccountId.value_or("")});
      rows.push_back({t.pick("To", "На счёт", "转入"), doc.toAccountId.value_or("")});
      break;
  }
  // A read-only row without an account is left out; a picker stays to be chosen.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const DocAccountRow& row) {
                              return row.offers == DocAccountList::none && row.accountId.empty();
                            }),
             rows.end());
  return rows;
}

// The cashier's list comes from the desk for this document and is not filtered further here. The
// visible list is the book's accounts without hidden ones and without those in BTC or ETH.
std::vector<Account> docOfferedAccounts(const AppState& state, const BookDoc& doc, DocAccountList list) {
  if (list == DocAccountList::cashier) return state.docDesk().cashierAccounts(doc);
  if (list == DocAccountList::none) return {};
  std::vector<Account> accounts = state.accountsOf(doc.bookId);
  accounts.erase(std::remove_if(accounts.begin(), accounts.end(),
                                [](const Account& a) { return a.hidden || isCrypto(a.currency); }),
                 accounts.end());
  return accounts;
}

// No value means that the document's currency is unknown. A payment without a usable account falls
// back to the base currency, but an advance does not, and the default kinds never have one here.
std::optional<std::string> docCurrency(const AppState& state, const BookDoc& doc, const DocPageChoice& choice) {
  switch (doc.kind) {
    case BookDocKind::reimburse:
      return state.book().baseCurrency;
    case BookDocKind::payment:
      return currencyOf(state, chosenOr(choice.payFrom, choice.seeded, doc.fromAccountId))
          .value_or(state.book().baseCurrency);
    case BookDocKind::advance:
      return currencyOf(state, chosenOr(choice.to, choice.seeded, doc.toAccountId));
    default:
      return std::nullopt;
  }
}

// For display, where some code must be shown. docCrossPay uses docCurrency directly, so an unknown
// currency is not taken for the base one there.
std::string docShownCode(const AppState& state, const BookDoc& doc, const DocPageChoice& choice) {
  if (std::optional<std::string> code = docCurrency(state, doc, choice)) return *code;
  return state.book().baseCurrency;
}

// Needs both currencies to be known. A reimbursement in a CNY book paid from a USD account is a
// cross payment, but one from an account that can't be found is not.
bool docCrossPay(const AppState& state, const BookDoc& doc, const DocPageChoice& choice, const std::string& accountId) {
  if (!paysAcrossCurrencies(doc.kind)) return false;
  const std::optional<std::string> account = currencyOf(state, accountId);
  const std::optional<std::string> document = docCurrency(state, doc, choice);
  return account && document && *account != *document;
}

// This check must stay ahead of the dereferences below: it returns true only when both currencies
// have a value.
std::string docPayOutEstimate(const AppState& state, const BookDoc& doc, const DocPageChoice& choice,
                              const std::string& accountId) {
  if (!docCrossPay(state, doc, choice, accountId)) return {};
  const std::string target = *currencyOf(state, accountId);
  const std::optional<std::int64_t> units =
      fxConvertUnits(doc.amountCents, *docCurrency(state, doc, choice), target, state.fxOf(doc.bookId));
  // No conversion, or one that comes to 0 or less, shows no estimate rather than a zero.
  if (!units || *units <= 0) return {};
  return compactAmountUnits(*units, std::optional<std::string_view>(target));
}

std::string docPayRate(const AppState& state, const BookDoc& doc, const DocPageChoice& choice,
                       const std::string& accountId) {
  if (!docCrossPay(state, doc, choice, accountId)) return {};
  // Quoted from the document's currency to the account's, the same direction as the estimate, so
  // the two can be shown together.
  const std::optional<double> rate =
      fxQuote(*docCurrency(state, doc, choice), *currencyOf(state, accountId), state.fxOf(doc.bookId));
  return rate ? formatFxApprox(*rate) : std::string();
}

}  // namespace voma
