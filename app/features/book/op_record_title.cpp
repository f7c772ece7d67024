/*
 * Names a change record from its scope, action and subject, and for some records from its text.
 * opRecordTitle hands entries, members and the rest to their own helpers and names accounts
 * itself; a scope it does not know is titled as a book record. Record text is read as lines of
 * "key:value", through one shared line walker, and only the keys matter. Nothing is kept between
 * calls, so a title depends on the record and the language alone.
 */
#include "features/book/op_record_title.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "domain/records/merchant.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// Keys are compared whole and with case. A key missing from this list makes isFeatureText false,
// and the record is then titled "Edit book".
constexpr std::array<std::string_view, 8> kFeatureKeys{"expense", "income",    "transfer", "advance",
                                                       "collect", "reimburse", "payment",  "payment_corp"};

// Trims the carriage return too, so text with Windows line ends gives the same keys. The result is
// a view into the caller's text and must not outlive it; a blank line gives an empty view.
std::string_view trimmedView(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Calls each once per line, empty lines included: "a:1\n" gives "a:1" and then an empty line, and
// empty text gives one empty line.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  while (true) {
    const auto end = text.find('\n');
    each(trimmedView(text.substr(0, end)));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// The fields an entry's edit changed, in a fixed order, each once.
QStringList txChangeTags(const AppLocalizations& t, std::string_view text) {
  // Flags are gathered first and turned into tags afterwards, so the order of the tags does not
  // depend on the order of the lines.
  bool type = false, account = false, note = false, category = false, time = false;
  forEachLine(text, [&](std::string_view line) {
    // The key ends at the first colon, so "note:a:b" counts as a note; a line without a colon
    // names no field and is passed over.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = line.substr(0, colon);
    type |= key == "type";
    // Both sides of a transfer share one tag: "account:…" and "to:…" together still give a single
    // "Account".
    account |= key == "account" || key == "to";
    note |= key == "note";
    category |= key == "category";
    time |= key == "time";
  });
  QStringList tags;
  if (type) tags << t.pick("Type", "Тип", "类型");
  if (account) tags << t.pick("Account", "Счёт", "账户");
  if (note) tags << t.pick("Note", "Заметка", "备注");
  if (category) tags << t.pick("Category", "Категория", "分类");
  if (time) tags << t.pick("Time", "Время", "时间");
  return tags;
}

// A record without an entry type is titled as an expense, as is one with an unknown type.
QString txTitle(const AppLocalizations& t, const OpRecord& record) {
  const std::string_view type = record.txType ? std::string_view(*record.txType) : std::string_view();
  if (record.action == "edit") {
    QString title = type == "income"     ? t.pick("Edit income", "Изменить доход", "修改收入")
                    : type == "transfer" ? t.pick("Edit transfer", "Изменить перевод", "修改转账")
                                         : t.pick("Edit expense", "Изменить расход", "修改支出");
    const QStringList tags = txChangeTags(t, record.text.value_or(""));
    // An expense edit whose text has the keys "note" and "account" reads "Edit
    // expense·Account·Note".
    if (!tags.isEmpty()) title += QStringLiteral("·") + tags.join(QStringLiteral("·"));
    return title;
  }
  if (record.action == "delete") {
    return type == "income"     ? t.pick("Delete income", "Удалить доход", "删除收入")
           : type == "transfer" ? t.pick("Delete transfer", "Удалить перевод", "删除转账")
                                : t.pick("Delete expense", "Удалить расход", "删除支出");
  }
  // Any action other than edit or delete, such as adding, is titled by the entry's kind alone.
  return opTxKindLabel(t, type);
}

// The "pg-" prefix separates roles from people, because the same action means different things for
// each: "add" is a new role or an invitation.
QString memberTitle(const AppLocalizations& t, const OpRecord& record, std::string_view subject) {
  if (subject.starts_with("pg-")) {
    if (record.action == "add") return t.pick("New role", "Новая роль", "新建角色");
    if (record.action == "delete") return t.pick("Delete role", "Удалить роль", "删除角色");
    return t.pick("Edit role", "Изменить роль", "修改角色");
  }
  if (record.action == "add") return t.pick("Invite member", "Пригласить", "邀请成员");
  // For a person, "delete" concerns a device and "remove" the member; the two must not be swapped.
  if (record.action == "delete") return t.pick("Remove device", "Удалить устройство", "移除设备");
  if (record.action == "remove") return t.pick("Delete member", "Удалить участника", "删除成员");
  return t.pick("Edit role", "Изменить роль", "修改角色");
}

// The merchant test has to come before the category branch, since any other non-empty subject is
// taken for a category. An empty subject means the book itself.
QString bookTitle(const AppLocalizations& t, const OpRecord& record, std::string_view subject) {
  if (isMerchantId(subject)) {
    if (record.action == "edit") return t.pick("Edit merchant", "Изменить контрагента", "修改商客");
    if (record.action == "delete") return t.pick("Delete merchant", "Удалить контрагента", "删除商客");
    return t.pick("Add merchant", "Новый контрагент", "新增商客");
  }
  if (!subject.empty()) {
    if (record.action == "add") return t.pick("Add category", "Новая категория", "新增分类");
    if (record.action == "delete") return t.pick("Delete category", "Удалить категорию", "删除分类");
    return t.pick("Edit category", "Изменить категорию", "修改分类");
  }
  // Text such as "expense:1\nincome:0" gives the settings title; one line with another key, such
  // as "name:Home", turns it into "Edit book".
  if (isFeatureText(record.text.value_or(""))) return t.pick("Edit book settings", "Изменить настройки", "修改记账设置");
  return t.pick("Edit book", "Изменить книгу", "修改账本");
}

}  // namespace

QString opTxKindLabel(const AppLocalizations& t, std::string_view typeName) {
  if (typeName == "income") return t.pick("Income", "Доход", "收入");
  if (typeName == "transfer") return t.pick("Transfer", "Перевод", "转账");
  return t.pick("Expense", "Расход", "支出");
}

// Empty text is refused first, and an empty line counts as an unknown key, so "expense:1\n" gives
// false because of its trailing line break. A line without a colon is compared as a whole.
bool isFeatureText(std::string_view text) {
  if (text.empty()) return false;
  bool all = true;
  forEachLine(text, [&](std::string_view line) {
    const std::string_view key = line.substr(0, line.find(':'));
    all &= std::find(kFeatureKeys.begin(), kFeatureKeys.end(), key) != kFeatureKeys.end();
  });
  return all;
}

QString opRecordTitle(const AppLocalizations& t, const OpRecord& record) {
  // An absent subject is treated like an empty one, which in the book scope leads to the book's
  // own titles.
  const std::string_view subject = record.subjectId ? std::string_view(*record.subjectId) : std::string_view();
  if (record.scope == "tx") return txTitle(t, record);
  if (record.scope == "account") {
    if (record.action == "add") return t.pick("Add account", "Новый счёт", "新增账户");
    if (record.action == "delete") return t.pick("Delete account", "Удалить счёт", "删除账户");
    return t.pick("Edit account", "Изменить счёт", "修改账户");
  }
  if (record.scope == "member") return memberTitle(t, record, subject);
  return bookTitle(t, record, subject);
}

}  // namespace voma
