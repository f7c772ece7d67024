/*
 * Picks the starting kind, accounts and payee of a document application and checks the form when
 * it is submitted. The default functions share one pattern: keep the current choice while it is
 * still valid, else take the first candidate in the given order. The check stops at the first
 * refusal and otherwise returns the amounts already converted to units. Nothing here keeps state,
 * so the caller passes in rights, lookups and current choices each time.
 */
#include "features/compose/doc_form.h"

#include <algorithm>

#include "domain/amounts/amount_expr.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

bool holds(const std::vector<Account>& accounts, const std::optional<std::string>& id) {
  return id && std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == *id; });
}

// The list must not be empty, because front() is read when the id is not held. docDefaultAccounts
// ensures this by returning early without eligible accounts and by falling back from an empty
// receivable list.
std::optional<std::string> keptOrFirst(const std::vector<Account>& accounts, const std::optional<std::string>& id) {
  return holds(accounts, id) ? id : std::optional(accounts.front().id);
}

}  // namespace

std::optional<BookDocKind> applyDocOf(std::optional<BookDocKind> wanted,
                                      const std::function<bool(BookDocKind)>& canApply) {
  if (wanted && canApply(*wanted)) return wanted;
  for (const BookDocKind kind : kApplyKinds) {
    if (canApply(kind)) return kind;
  }
  return std::nullopt;
}

bool isDocAccount(const Account& account) { return !account.hidden && currencyDecimals(account.currency) == 2; }

DocAccounts docDefaultAccounts(BookDocKind kind, const std::vector<Account>& bookAccounts, const DocAccounts& current) {
  std::vector<Account> eligible;
  std::copy_if(bookAccounts.begin(), bookAccounts.end(), std::back_inserter(eligible), isDocAccount);
  if (eligible.empty()) return current;
  DocAccounts out = current;
  // Kinds other than a collection use one account, so toAccountId passes through as it came.
  if (kind != BookDocKind::collect) {
    out.accountId = keptOrFirst(eligible, current.accountId);
    return out;
  }
  std::vector<Account> receivables;
  std::copy_if(eligible.begin(), eligible.end(), std::back_inserter(receivables),
               [](const Account& a) { return a.type == AccountType::receivable; });
  // With a cash account first and a receivable second, and nothing chosen yet, a collection goes
  // from the receivable to cash. With the receivable alone, both sides name it and checkDoc later
  // refuses the pair.
  out.accountId = keptOrFirst(receivables.empty() ? eligible : receivables, current.accountId);
  out.toAccountId = keptOrFirst(eligible, current.toAccountId);
  return out;
}

std::optional<std::string> defaultPayee(const std::vector<std::string>& payeeIds,
                                        const std::optional<std::string>& current) {
  if (payeeIds.empty()) return std::nullopt;
  if (current && std::find(payeeIds.begin(), payeeIds.end(), *current) != payeeIds.end()) return current;
  return payeeIds.front();
}

// Each refusal returns out as filled so far, so the units are meaningful only when refusal is
// none.
EntryCheck checkDoc(const DocCheckInputs& in) {
  EntryCheck out;
  const auto refuse = [&](EntryRefusal refusal) {
    out.refusal = refusal;
    return out;
  };
  if (!in.mayApply) return refuse(EntryRefusal::viewer);
  const std::string amount(trimWhiteSpace(in.amountExpr));
  if (amount.empty()) return refuse(EntryRefusal::amount);
  const bool reimburse = in.kind == BookDocKind::reimburse;
  // A reimbursement has no account: its amount is read with two decimals.
  out.amountUnits = evalAmountUnits(amount, reimburse ? std::nullopt : in.currency);
  // A negative result marks an expression that gives no usable amount; zero passes. For a
  // reimbursement, 12.50 becomes 1250 units.
  if (out.amountUnits < 0) return refuse(EntryRefusal::amount);
  const auto missing = [](const std::optional<std::string>& id) { return !id || id->empty(); };
  if (reimburse) {
    if (!in.payeeFound) return refuse(EntryRefusal::payee);
  } else if (missing(in.accountId) || (in.kind == BookDocKind::collect && missing(in.toAccountId))) {
    return refuse(EntryRefusal::account);
  }
  // An advance and a collection go through without a category.
  const bool needsCategory = reimburse || in.kind == BookDocKind::payment;
  if (needsCategory && !in.categoryIsExpenseLeaf) return refuse(EntryRefusal::category);
  if (in.kind == BookDocKind::collect) {
    // Both ids are known to be non-empty here, so equality means one real account on both sides
    // and not two missing ones.
    if (in.toAccountId == in.accountId) return refuse(EntryRefusal::sameAccount);
    // The caller has already converted the incoming amount, with -1 standing for an empty or
    // negative one. No value means a single currency and passes.
    if (in.incomingUnits && *in.incomingUnits < 0) return refuse(EntryRefusal::amount);
    out.incomingUnits = in.incomingUnits;
  }
  return out;
}

}  // namespace voma
