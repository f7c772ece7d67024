/*
 * Puts a role into words for the role pages: a name for its copy and short labels for its rights.
 * The functions keep no state and only read what they are given; the language comes from the texts
 * passed in.
 */
#include "features/book/role_texts.h"

#include "domain/common/white_space.h"
#include "domain/names/book_name.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// Drops the last code point of UTF-8 text.
void dropLastCodePoint(std::string& text) {
  // UTF-8 continuation bytes look like 10xxxxxx, so bytes go until one of another form, the lead
  // byte, has gone too. "é" (C3 A9) loses A9, then C3, which leaves no half character behind.
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((last & 0xC0) != 0x80) return;
  }
}

}  // namespace

// The suffix is measured together with the name, so the cut falls on the name and not on " 2".
// Should clamping leave nothing, the given name comes back unchanged.
std::string copyRoleName(const std::string& name) {
  std::string text(trimWhiteSpace(name));
  while (!text.empty() && bookNameUnits(text + " 2") > kAccountNameUnits) dropLastCodePoint(text);
  const std::string copy = clampAccountName(text + " 2");
  return copy.empty() ? name : copy;
}

// With addExpense, approveExpense and addAdvance on, the list is "Expense(Needs approval)",
// "Advance". The last four rights pass false and so never carry the approval mark.
QStringList bookPermLabels(const AppLocalizations& t, const PermissionGroup& g) {
  const QString needs = "(" + t.pick("Needs approval", "Нужно одобрение", "需审批") + ")";
  QStringList labels;
  const auto add = [&](bool on, const QString& label, bool approve) {
    if (on) labels.append(approve ? label + needs : label);
  };
  add(g.addExpense, t.pick("Expense", "Расход", "支出"), g.approveExpense);
  add(g.addIncome, t.pick("Income", "Доход", "收入"), g.approveIncome);
  add(g.addTransfer, t.pick("Transfer", "Перевод", "转账"), g.approveTransfer);
  add(g.addReimburse, t.pick("Reimburse", "Возмещение", "报销"), false);
  add(g.addAdvance, t.pick("Advance", "Аванс", "请款"), false);
  add(g.addCollect, t.pick("Collect", "Взыскание", "要账"), false);
  add(g.addPayment, t.pick("Payment", "Платёж", "付款"), false);
  return labels;
}

// allAccounts is tested first, so account ids still held by such a role do not affect the label.
QString accountScopeLabel(const AppLocalizations& t, const PermissionGroup& g) {
  if (g.allAccounts) return t.pick("All accounts", "Все счета", "全部账户");
  if (g.accountIds.empty()) return t.pick("No accounts", "Нет счетов", "无账户");
  return t.pick("Some accounts", "Некоторые счета", "部分账户");
}

// The kind matters only for a scope that is neither own nor all.
QString scopeOptionText(const AppLocalizations& t, RoleScopeKind kind, TxScope scope) {
  if (scope == TxScope::own) return t.pick("Own transactions only", "Только свои записи", "仅自己的流水");
  if (scope == TxScope::all) return t.pick("All transactions", "Все записи", "全部流水");
  switch (kind) {
    case RoleScopeKind::view: return t.pick("No permission to view", "Нет права просмотра", "无查看权限");
    case RoleScopeKind::edit: return t.pick("No permission to edit", "Нет права изменения", "无编辑权限");
    case RoleScopeKind::remove: return t.pick("No permission to delete", "Нет права удаления", "无删除权限");
  }
  return {};
}

}  // namespace voma
