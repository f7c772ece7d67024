#pragma once
// The rules of the entry sheet's document applications, kept pure: which kind an
// application opens with, the accounts and payee a kind takes by default, and the
// checks a submission runs in the order the user meets them (rights, amount,
// payee or accounts, category, same account, incoming amount).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/records/account.h"
#include "features/compose/entry_check.h"

namespace voma {

// The document kinds an application offers, in their order.
inline constexpr BookDocKind kApplyKinds[] = {BookDocKind::advance, BookDocKind::payment, BookDocKind::collect,
                                              BookDocKind::reimburse};

// The kind asked for when it is allowed, else the first allowed of kApplyKinds.
std::optional<BookDocKind> applyDocOf(std::optional<BookDocKind> wanted,
                                      const std::function<bool(BookDocKind)>& canApply);

struct DocAccounts {
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  bool operator==(const DocAccounts&) const = default;
};

// Documents settle in 2-decimal currencies: the defaults come from the accounts
// that are not hidden and have such a currency, in book order. An advance or a
// payment keeps an eligible from account, else takes the first; a collection
// takes its receivable side from the receivable accounts (all eligible ones when
// there are none) and its deposit side from all eligible ones, independently, so
// both may be the same account. Nothing eligible changes nothing.
DocAccounts docDefaultAccounts(BookDocKind kind, const std::vector<Account>& bookAccounts, const DocAccounts& current);
bool isDocAccount(const Account& account);

// The saved payee kept when it still exists, else the first saved one, else none.
std::optional<std::string> defaultPayee(const std::vector<std::string>& payeeIds,
                                        const std::optional<std::string>& current);

struct DocCheckInputs {
  BookDocKind kind = BookDocKind::advance;
  bool mayApply = false;
  std::string amountExpr;
  std::optional<std::string> currency;  // of the from account; none for a reimbursement
  bool payeeFound = false;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  bool categoryIsExpenseLeaf = false;
  // A collection between two currencies: the typed incoming amount in the deposit
  // account's units, or -1 when it is empty or below 0; none otherwise.
  std::optional<std::int64_t> incomingUnits;
};

// The refusal "payee" asks for a saved reimbursement account first.
EntryCheck checkDoc(const DocCheckInputs& in);

}  // namespace voma
