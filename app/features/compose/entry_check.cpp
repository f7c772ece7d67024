/*
 * Decides whether a plain entry may be saved and turns the outcome into text for the user. Rights
 * come first, then the typed amounts are converted to units, then accounts and category are
 * checked, and the first refusal ends the run. The refusal texts also serve checkDoc, which
 * returns the same result type for document applications.
 */
#include "features/compose/entry_check.h"

#include "domain/amounts/amount_expr.h"
#include "domain/common/white_space.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// A new entry depends on mayWrite alone. For an edit, a document's entry that still exists but may
// not be changed gets its own refusal, while an entry that has gone is reported as viewer even if
// it came from a document.
EntryRefusal rightsRefusal(const EntryCheckInputs& in) {
  if (!in.editing) return in.mayWrite ? EntryRefusal::none : EntryRefusal::viewer;
  if (in.editedExists && in.mayEdit) return EntryRefusal::none;
  return in.editedExists && in.editedFromDoc ? EntryRefusal::postedDocEdit : EntryRefusal::viewer;
}

}  // namespace

// As in checkDoc, a refusal returns the units worked out so far; use them only when refusal is
// none.
EntryCheck checkEntry(const EntryCheckInputs& in) {
  EntryCheck out;
  const auto refuse = [&](EntryRefusal refusal) {
    out.refusal = refusal;
    return out;
  };
  if (const EntryRefusal rights = rightsRefusal(in); rights != EntryRefusal::none) return refuse(rights);

  const std::string amount(trimWhiteSpace(in.amountExpr));
  if (amount.empty()) return refuse(EntryRefusal::amount);
  out.amountUnits = evalAmountUnits(amount, in.currency);
  // evalAmountUnits signals an unusable expression with a negative value, so zero is accepted as
  // an amount.
  if (out.amountUnits < 0) return refuse(EntryRefusal::amount);

  if (in.incomingExpr) {
    const std::string incoming(trimWhiteSpace(*in.incomingExpr));
    if (incoming.empty()) return refuse(EntryRefusal::amount);
    out.incomingUnits = evalAmountUnits(incoming, in.toCurrency);
  }

  if (!in.accountId || in.accountId->empty()) return refuse(EntryRefusal::account);
  // Transfers carry no category, so the leaf test is skipped for them.
  if (in.type != TxType::transfer && !in.categoryIsLeafOfType) return refuse(EntryRefusal::category);
  // The from account is known to be set by now, so two missing ids cannot be mistaken for the same
  // account.
  if (in.type == TxType::transfer && in.toAccountId == in.accountId) return refuse(EntryRefusal::sameAccount);
  // Edits are let through here; the approval limit applies to new entries.
  if (!in.editing && in.blockedByCrypto) return refuse(EntryRefusal::cryptoApproval);
  return out;
}

// The switch has no default, so a compiler that checks enum switches can point out a refusal
// without text. The return after it covers values outside the enum. The payee text belongs to
// checkDoc; checkEntry does not give that refusal.
QString refusalText(EntryRefusal refusal, const AppLocalizations& t) {
  switch (refusal) {
    case EntryRefusal::none:
      return {};
    case EntryRefusal::viewer:
      return t.pick("Viewers cannot record transactions", "Наблюдатель не может записывать", "观察者不能记账");
    case EntryRefusal::postedDocEdit:
      return t.pick("Posted documents cannot be edited", "Проведённые заявки нельзя править", "单据入账后不能改");
    case EntryRefusal::amount:
      return t.pick("Enter an amount", "Введите сумму", "请输入金额");
    case EntryRefusal::account:
      return t.pick("Choose an account", "Выберите счёт", "请选择账户");
    case EntryRefusal::category:
      return t.pick("Choose a level-2 category", "Выберите категорию 2 уровня", "请选择二级分类");
    case EntryRefusal::sameAccount:
      return t.pick("Can't transfer to the same account", "Нельзя переводить на тот же счёт", "不能转账到相同账户");
    case EntryRefusal::cryptoApproval:
      return t.pick("Entries that need approval can't use Bitcoin or Ethereum accounts yet",
                    "Записи с согласованием пока не поддерживают счета в Bitcoin и Ethereum",
                    "需要审批的记账暂不支持比特币、以太坊账户");
    case EntryRefusal::payee:
      return t.pick("Add a reimbursement account in Me first", "Сначала добавьте счёт для возмещения в разделе «Я»",
                    "请先在我的里添加报销账户");
  }
  return {};
}

}  // namespace voma
