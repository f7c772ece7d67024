/*
 * Turns the approval flow's enums, action words and seeded roles into the text, colours and font
 * sizes the pages show. Most functions choose among English, Russian and Chinese wording through
 * the passed localizations. Titles are built in layers: the kind's label, then the document's
 * label, which puts corporate payments first, then the entry or timeline title around it. Words
 * that come from stored data have a fallback, so an unknown action or a renamed role still shows
 * something. Nothing here keeps state between calls.
 */
#include "features/docs/doc_labels.h"

#include <algorithm>

#include "domain/common/white_space.h"

namespace voma {
namespace {

QString typeWord(const AppLocalizations& t, TxType type) {
  switch (type) {
    case TxType::expense: return t.pick("Expense", "Расход", "支出");
    case TxType::income: return t.pick("Income", "Доход", "收入");
    case TxType::transfer: return t.pick("Transfer", "Перевод", "转账");
  }
  // Reached only by a value outside the enum. With no default label in the switch, a compiler can
  // warn when a new enumerator has no case.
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

// The corporate check comes before the kind; otherwise such a document would be shown under its
// plain kind label.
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

// Word order differs by language, so the parts are joined per locale. A reimbursement that posted
// an expense reads "Reimburse form Expense" in English, while Russian quotes the label and puts
// the type after a colon. Locales other than "ru" and "zh" take the English pattern.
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

// Action words are matched exactly, including case. One that isn't listed is returned as it came,
// so the timeline row isn't left blank.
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

// Names a step of the flow, not an event that took place, so the wording can differ from
// docEventLabel: the dunning step is "Dunning", its event "Dunning done".
QString docStepLabel(const AppLocalizations& t, DocStepType type) {
  switch (type) {
    case DocStepType::approve: return t.pick("Approve", "Одобрение", "审批");
    case DocStepType::ownerApprove: return t.pick("Owner approval", "Согласование хозяина", "主人审批");
    case DocStepType::prepare: return t.pick("Prepare", "Оформление", "制单");
    case DocStepType::dunning: return t.pick("Dunning", "Взыскание", "催收");
    case DocStepType::cashier: return t.pick("Cashier", "Касса", "出纳");
  }
  return {};
}

std::optional<QString> docPushKindLabel(const AppLocalizations& t, const std::string& kindWord) {
  // BookDocKind has no enumerator for corporate payments, so this word is answered before the
  // search by kind name.
  if (kindWord == "payment_corp") return t.pick("Corporate payment", "Корпоративный платёж", "对公付款");
  for (std::size_t i = 0; i < kBookDocKindNames.size(); ++i) {
    // The position in kBookDocKindNames is cast straight to the enum. The names must stay in the
    // order of the enumerators' values, or hints would get another kind's label.
    if (kBookDocKindNames[i] == kindWord) return docKindLabel(t, static_cast<BookDocKind>(i));
  }
  return std::nullopt;
}

// The fallback is for submissions alone: any other event without files, a resubmission included,
// gives an empty list.
std::vector<TxFile> docEventFiles(const BookDoc& doc, const BookDocEvent& event) {
  if (event.action == "submit" && event.files.empty()) return doc.files;
  return event.files;
}

QString permGroupTitle(const AppLocalizations& t, const PermissionGroup& group) {
  const QString own = QString::fromStdString(group.name);
  const std::optional<std::string> key = seedPermKeyOf(group.id);
  // Two conditions allow a translation: the id yields a seed key, and the stored name still equals
  // that key's seeded name. Failing either, the stored name is shown unchanged.
  if (!key || seedPermName(*key) != group.name) return own;
  struct Title {
    const char* key;
    const char* en;
    const char* ru;
    const char* zh;
  };
  static const Title titles[] = {
      {"report-ap", "Report with approval", "Отчёты с согласованием", "报账审批"},
      {"write-ap", "Record with approval", "Записи с согласованием", "记账需审批"},
      {"sub-admin", "Admin", "Администратор", "管理员"},
      {"accountant", "Accountant", "Бухгалтер", "会计"},
      {"manager", "Manager", "Руководитель", "经理"},
      {"report", "Report", "Отчёты", "报账"},
      {"approver", "Approver", "Согласующий", "审批"},
      {"cashier", "Cashier", "Кассир", "出纳"},
      {"dunning", "Dunning", "Взыскание", "催收"},
      {"admin", "Admin", "Администратор", "管理员"},
      {"write", "Record", "Записи", "记账"},
      {"docs", "Reimburse", "Возмещение", "报销"},
      {"view", "View only", "Только просмотр", "只看"},
      {"full", "Full access", "Полный доступ", "全权"},
  };
  // Whole keys are compared, so "report" doesn't match "report-ap" and the order of the rows
  // doesn't matter. A seeded key without a row falls through to the stored name.
  for (const Title& title : titles) {
    if (*key == title.key) {
      return t.pick(QString::fromUtf8(title.en), QString::fromUtf8(title.ru), QString::fromUtf8(title.zh));
    }
  }
  return own;
}

QString permGroupNote(const AppLocalizations& t, const PermissionGroup& group) {
  // Only the stored note is trimmed; the seeded one is compared as it is. Blanks around an
  // otherwise unchanged note therefore don't make it count as edited.
  const std::string stored(trimWhiteSpace(group.note));
  const std::optional<std::string> key = seedPermKeyOf(group.id);
  if (!key) return QString::fromStdString(stored);
  // The seeded roles are built again for the group's own book to get the original note, and the
  // matching one is found by seed key. The key is known to be set here, so a role without one
  // can't match.
  const std::vector<PermissionGroup> seeded = seedPermGroups(group.bookId);
  const auto preset = std::find_if(seeded.begin(), seeded.end(),
                                   [&](const PermissionGroup& each) { return seedPermKeyOf(each.id) == key; });
  // An edited note is the user's own text and must not be replaced by a translation.
  if (preset == seeded.end() || preset->note != stored) return QString::fromStdString(stored);
  // There is no Chinese column: the stored note, equal to the seeded one by now, is passed as the
  // Chinese text. Changing a seeded note therefore changes what Chinese shows, while these two
  // columns must be updated by hand.
  struct Note {
    const char* key;
    const char* en;
    const char* ru;
  };
  static const Note notes[] = {
      {"sub-admin", "Like the ledger's owner, but cannot delete the ledger.",
       "Как владелец книги, но не может удалить книгу."},
      {"manager", "Records every type, edits and deletes all entries; cannot change members or roles.",
       "Записывает все типы, изменяет и удаляет все записи; не может менять участников и роли."},
      {"accountant", "Only sees all accounts, balances and entries.", "Только видит все счета, остатки и записи."},
      {"report", "Records every type, sees only own entries; cannot edit or delete.",
       "Записывает все типы, видит только свои записи; не может изменять и удалять."},
      {"report-ap", "Like Report, but every entry needs approval.",
       "Как «Отчёты», но каждая запись требует согласования."},
  };
  // A seeded role without a row here shows its stored note in every language.
  for (const Note& note : notes) {
    if (*key == note.key) {
      return t.pick(QString::fromUtf8(note.en), QString::fromUtf8(note.ru), QString::fromStdString(stored));
    }
  }
  return QString::fromStdString(stored);
}

// A parent that is missing or has no name is left out, so the path never starts with a dash.
// Parent "Travel" with child "Taxi" gives "Travel-Taxi".
QString docCategoryPath(const std::optional<Category>& category, const std::optional<Category>& parent) {
  if (!category || category->name.empty()) return {};
  const QString name = QString::fromStdString(category->name);
  if (parent && !parent->name.empty()) return QString::fromStdString(parent->name) + QLatin1Char('-') + name;
  return name;
}

// An advance also falls back to the given code when it has no account yet or the account's
// currency is empty.
QString docAmountCode(const std::optional<Account>& account, const QString& fallbackCode, BookDocKind kind) {
  if (kind == BookDocKind::advance && account && !account->currency.empty()) {
    return QString::fromStdString(account->currency);
  }
  return fallbackCode;
}

// Slate for pending, green for done, ochre for returned and rejected, a muted red for voided.
DocTone docStatusTone(BookDocStatus status, bool dark) {
  // Each pair is background first, then foreground, all with full alpha (0xFF). Dark mode swaps
  // the roles: a dark background under light text.
  switch (status) {
    case BookDocStatus::pending: return dark ? DocTone{0xFF3A4450, 0xFFD2DBE4} : DocTone{0xFFD5DDE6, 0xFF516070};
    case BookDocStatus::done: return dark ? DocTone{0xFF3A4840, 0xFFD2E0D6} : DocTone{0xFFD6E3D8, 0xFF4F6554};
    case BookDocStatus::returned:
    case BookDocStatus::rejected: return dark ? DocTone{0xFF484438, 0xFFE4DCC8} : DocTone{0xFFE6E0CE, 0xFF6E644C};
    case BookDocStatus::voided: return dark ? DocTone{0xFF4A3E3C, 0xFFE4D4D2} : DocTone{0xFFE6D6D4, 0xFF6E5552};
  }
  // A value outside the enum gets two zero colours, which in ARGB are fully transparent.
  return {};
}

// Without a base size the result is 20 on a desktop and 18 elsewhere; a base of 14 gives 18 and
// 16.
DocAmountFont docAmountTextStyle(std::optional<int> basePixelSize, bool desktop) {
  return {basePixelSize.value_or(16) + (desktop ? 4 : 2), true};
}

bool runsOnDesktop() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
  return true;
#else
  return false;
#endif
}

}  // namespace voma
