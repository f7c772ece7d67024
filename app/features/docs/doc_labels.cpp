#include "features/docs/doc_labels.h"

namespace voma {

QString docKindLabel(const AppLocalizations& t, BookDocKind kind) {
  switch (kind) {
    case BookDocKind::reimburse: return t.pick("Reimburse", "Возмещение", "报销");
    case BookDocKind::advance: return t.pick("Advance", "Аванс", "借支");
    case BookDocKind::collect: return t.pick("Collect", "Взыскание", "收款");
    case BookDocKind::expense: return t.pick("Expense approval", "Согласование расхода", "支出审批");
    case BookDocKind::income: return t.pick("Income approval", "Согласование дохода", "收入审批");
    case BookDocKind::transfer: return t.pick("Transfer approval", "Согласование перевода", "转账审批");
    case BookDocKind::payment: return t.pick("Payment", "Платёж", "付款");
  }
  return {};
}

QString docLabel(const AppLocalizations& t, const BookDoc& doc) {
  if (docIsCorp(doc)) return t.pick("Corporate payment", "Корпоративный платёж", "对公付款");
  return docKindLabel(t, doc.kind);
}

QString docStatusLabel(const AppLocalizations& t, BookDocStatus status) {
  switch (status) {
    case BookDocStatus::pending: return t.pick("Pending", "На рассмотрении", "待处理");
    case BookDocStatus::done: return t.pick("Done", "Готово", "已完成");
    case BookDocStatus::rejected: return t.pick("Rejected", "Отклонено", "已驳回");
    case BookDocStatus::returned: return t.pick("Needs changes", "Нужны правки", "待修改");
    case BookDocStatus::voided: return t.pick("Voided", "Аннулировано", "已作废");
  }
  return {};
}

}  // namespace voma
