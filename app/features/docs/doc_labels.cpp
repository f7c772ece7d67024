#include "features/docs/doc_labels.h"

namespace voma {
namespace {

QString typeWord(const AppLocalizations& t, TxType type) {
  switch (type) {
    case TxType::expense: return t.pick("Expense", "Расход", "支出");
    case TxType::income: return t.pick("Income", "Доход", "收入");
    case TxType::transfer: return t.pick("Transfer", "Перевод", "转账");
  }
  return {};
}

}  // namespace


QString docKindLabel(const AppLocalizations& t, BookDocKind kind) {
  switch (kind) {
    case BookDocKind::reimburse: return t.pick("Reimburse", "Возмещение", "报销");
    case BookDocKind::advance: return t.pick("Advance", "Аванс", "请款");
    case BookDocKind::collect: return t.pick("Collect", "Взыскание", "要账");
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

QString settledTxTitle(const AppLocalizations& texts, const BookDoc& doc, TxType type) {
  const QString label = docLabel(texts, doc);
  const QString word = typeWord(texts, type);
  if (texts.localeName == QLatin1String("ru")) return QStringLiteral("Заявка «%1»: %2").arg(label, word);
  if (texts.localeName == QLatin1String("zh")) return label + QStringLiteral("单") + word;
  return label + QStringLiteral(" form ") + word;
}

QString docFlowTitle(const AppLocalizations& texts, const BookDoc& doc) {
  const QString label = docLabel(texts, doc);
  if (texts.localeName == QLatin1String("ru")) return QStringLiteral("История заявки «%1»").arg(label);
  if (texts.localeName == QLatin1String("zh")) return label + QStringLiteral("单轨迹");
  return label + QStringLiteral(" form timeline");
}

QString docEventLabel(const AppLocalizations& t, const QString& action) {
  if (action == QLatin1String("submit")) return t.pick("Submit", "Отправить", "提交");
  if (action == QLatin1String("approve")) return t.pick("Approve", "Одобрить", "通过");
  if (action == QLatin1String("ownerApprove")) return t.pick("Owner approval", "Согласование хозяина", "主人审批");
  if (action == QLatin1String("prepare")) return t.pick("Prepare", "Оформление", "制单");
  if (action == QLatin1String("dunning")) return t.pick("Dunning done", "Истребовано", "催收完成");
  if (action == QLatin1String("reject")) return t.pick("Reject", "Отклонить", "驳回");
  if (action == QLatin1String("revise")) return t.pick("Resubmit", "Отправить повторно", "重新提交");
  if (action == QLatin1String("void")) return t.pick("Void", "Аннулировать", "作废");
  if (action == QLatin1String("cashier")) return t.pick("Cashier confirm", "Касса", "出纳确认");
  return action;
}

}  // namespace voma
