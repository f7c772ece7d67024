#pragma once
// The checks a save runs before anything is stored, in the order the user meets
// them: rights, amount, incoming amount, account, category, same account, and the
// approval route's currencies. The first that fails is the one reported.
#include <cstdint>
#include <optional>
#include <QString>
#include <string>

#include "domain/records/tx.h"

namespace voma {

struct AppLocalizations;

enum class EntryRefusal { none, viewer, postedDocEdit, amount, account, category, sameAccount, cryptoApproval, payee };

struct EntryCheckInputs {
  bool editing = false;
  bool editedExists = false;     // the edited entry is still in the book
  bool editedFromDoc = false;    // it carries a document id
  bool mayWrite = false;         // new entry: the member may record
  bool mayEdit = false;          // edit: the member may change that entry
  TxType type = TxType::expense;
  std::string amountExpr;
  std::optional<std::string> currency;  // of the from account
  // Set only for a transfer between accounts of different currencies.
  std::optional<std::string> incomingExpr;
  std::optional<std::string> toCurrency;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  bool categoryIsLeafOfType = false;
  bool blockedByCrypto = false;  // new entry that needs approval on an 8-decimal account
};

struct EntryCheck {
  EntryRefusal refusal = EntryRefusal::none;
  std::int64_t amountUnits = 0;
  std::optional<std::int64_t> incomingUnits;  // none unless a transfer between currencies
};

EntryCheck checkEntry(const EntryCheckInputs& in);
// The failure notice of a refusal; empty for none.
QString refusalText(EntryRefusal refusal, const AppLocalizations& texts);

}  // namespace voma
