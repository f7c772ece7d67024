/*
 * Turns the stored text of a change record into translated display lines. The text is split at
 * line breaks, and a line is generally read as a key, a colon, and then one value or a before and
 * after pair around an arrow. Keys with a layout of their own are handled first; the others get a
 * label looked up by key and a value worded according to that key. The helpers signal an unknown
 * word with an empty result, and the caller then falls back to the raw text or drops the label.
 */
#include "features/book/op_change_lines.h"

#include <array>
#include <charconv>

#include "domain/access/doc_pipeline.h"
#include "domain/common/date_text.h"
#include "features/book/op_record_title.h"
#include "features/docs/doc_labels.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

const QString kArrow = QStringLiteral(" \u2192 ");
// The full-width colon, used in all three languages, so no space is added after it.
const QString kColon = QStringLiteral("\uFF1A");

std::optional<BookDocKind> docKindNamed(const QString& name) {
  for (std::size_t i = 0; i < kBookDocKindNames.size(); ++i) {
    if (name == QLatin1String(kBookDocKindNames[i].data(), qsizetype(kBookDocKindNames[i].size())))
      return static_cast<BookDocKind>(i);
  }
  return std::nullopt;
}

// "addExpense" with the prefix "add" is the kind "expense".
std::optional<BookDocKind> prefixedKind(const QString& key, const QString& prefix) {
  // Refusing the bare prefix also guarantees that `rest` has a first letter to lower.
  if (!key.startsWith(prefix) || key.size() == prefix.size()) return std::nullopt;
  QString rest = key.mid(prefix.size());
  rest[0] = rest[0].toLower();
  return docKindNamed(rest);
}

QString featureLabel(const AppLocalizations& t, const QString& key) {
  // This key has wording of its own and is settled before the kind lookup. Any other key that
  // names no kind gives an empty label.
  if (key == QLatin1String("payment_corp")) return t.pick("Corporate payment", "Корпоративный платёж", "对公付款");
  const std::optional<BookDocKind> kind = docKindNamed(key);
  return kind ? docKindLabel(t, *kind) : QString();
}

QString fieldLabel(const AppLocalizations& t, const QString& key, const std::string& scope) {
  struct Field {
    const char* key;
    const char* en;
    const char* ru;
    const char* zh;
  };
  // The row count is written out, so adding a row without raising it does not compile.
  static constexpr std::array<Field, 17> kFields{{
      {"type", "Type", "Тип", "类型"},
      {"note", "Note", "Заметка", "备注"},
      {"account", "Account", "Счёт", "账户"},
      {"to", "To", "Куда", "转入"},
      {"category", "Category", "Категория", "分类"},
      {"currency", "Base currency", "Базовая валюта", "本位币"},
      {"groups", "Permission groups", "Группы прав", "权限分组"},
      {"role", "Role", "Роль", "角色"},
      {"accounts", "Account scope", "Счета", "账户范围"},
      {"allAccounts", "All accounts", "Все счета", "全部账户"},
      {"viewTxs", "View transactions", "Просмотр операций", "查看流水"},
      {"viewBalance", "View balances", "Просмотр остатков", "查看余额"},
      {"editTxs", "Edit permission", "Право править", "修改权限"},
      {"deleteTxs", "Delete permission", "Право удалять", "删除权限"},
      {"isApprover", "Approver", "Согласующий", "审批"},
      {"isCashier", "Cashier", "Кассир", "出纳"},
      {"isDunning", "Dunning", "Взыскатель", "催收"},
  }};
  for (const Field& field : kFields) {
    if (key == QLatin1String(field.key))
      return t.pick(QString::fromUtf8(field.en), QString::fromUtf8(field.ru), QString::fromUtf8(field.zh));
  }
  if (key == QLatin1String("name")) {
    // The same key names two things, a role in a member record and the ledger elsewhere, so it
    // depends on the scope and cannot sit in the table.
    return scope == "member" ? t.pick("Role name", "Название роли", "角色名称")
                             : t.pick("Ledger name", "Название книги", "账本名称");
  }
  if (key == QLatin1String("manageLedger"))
    return t.pick("Manage members and roles", "Управлять участниками и ролями", "管理成员和角色");
  // The keys are listed in full, so another key that merely starts with "add" is not labelled as a
  // bookkeeping right.
  static const QStringList kAddKeys{"addExpense", "addIncome", "addTransfer", "addAdvance",
                                    "addReimburse", "addCollect", "addPayment"};
  if (kAddKeys.contains(key)) {
    const auto kind = prefixedKind(key, QStringLiteral("add"));
    return t.pick("Bookkeeping", "Права учёта", "记账权限") + QStringLiteral(" · ") + (kind ? docKindLabel(t, *kind) : QString());
  }
  static const QStringList kApproveKeys{"approveExpense", "approveIncome", "approveTransfer"};
  if (kApproveKeys.contains(key)) {
    const auto kind = prefixedKind(key, QStringLiteral("approve"));
    return t.pick("Approver", "Согласующий", "审批") + QStringLiteral(" · ") + (kind ? docKindLabel(t, *kind) : QString());
  }
  return featureLabel(t, key);
}

// An empty result means there is no special wording, and valueLabel() goes on to its next choice.
// "none" is worded separately for each right, while "own" and "all" read the same for all three.
QString scopeValue(const AppLocalizations& t, const QString& key, const QString& value) {
  if (value == QLatin1String("none")) {
    if (key == QLatin1String("viewTxs")) return t.pick("No permission to view", "Нет права просмотра", "无查看权限");
    if (key == QLatin1String("editTxs")) return t.pick("No permission to edit", "Нет права править", "无修改权限");
    if (key == QLatin1String("deleteTxs")) return t.pick("No permission to delete", "Нет права удалять", "无删除权限");
    return {};
  }
  if (key != QLatin1String("viewTxs") && key != QLatin1String("editTxs") && key != QLatin1String("deleteTxs")) return {};
  if (value == QLatin1String("own")) return t.pick("Own transactions only", "Только свои операции", "仅自己的流水");
  if (value == QLatin1String("all")) return t.pick("All transactions", "Все операции", "全部流水");
  return {};
}

QString roleValue(const AppLocalizations& t, const QString& value) {
  if (value == QLatin1String("owner")) return t.pick("Owner", "Владелец", "主人");
  if (value == QLatin1String("admin")) return t.pick("Admin", "Админ", "管理员");
  if (value == QLatin1String("member")) return t.pick("Member", "Участник", "成员");
  if (value == QLatin1String("viewer")) return t.pick("Viewer", "Наблюдатель", "观察者");
  return {};
}

QString valueLabel(const AppLocalizations& t, const QString& key, const QString& value) {
  const QString trimmed = value.trimmed();
  if (key == QLatin1String("type")) return opTxKindLabel(t, trimmed.toStdString());
  if (trimmed == QLatin1String("on")) return t.pick("On", "Вкл.", "开");
  if (trimmed == QLatin1String("off")) return t.pick("Off", "Выкл.", "关");
  QString known = scopeValue(t, key, trimmed);
  if (known.isEmpty() && key == QLatin1String("role")) known = roleValue(t, trimmed);
  // A value that no table knows, such as a typed name, comes back as it was passed in.
  return known.isEmpty() ? value : known;
}

QString modeLabel(const AppLocalizations& t, const QString& mode) {
  if (mode == QLatin1String("cloud") || mode == QLatin1String("private"))
    return t.pick("Private cloud", "Частное облако", "私有云");
  // Any word other than the two cloud ones ends here, unknown modes included.
  return t.pick("On device", "На устройстве", "本地");
}

QString fxLine(const AppLocalizations& t, const QString& rest) {
  const QString label = t.pick("Manual rates", "Ручные курсы", "手动汇率") + kColon;
  // The four characters chopped are ":off" itself, so "USD:off" shows as the label followed by
  // "USD" and the word for off.
  if (rest.endsWith(QLatin1String(":off"))) return label + rest.chopped(4) + u' ' + t.pick("Off", "Выкл.", "关");
  return label + rest;
}

// A whole number of milliseconds within the clock's range reads as a date and time.
QString timeSide(const QString& side, const QString& locale) {
  const QString trimmed = side.trimmed();
  const std::string digits = trimmed.toStdString();
  std::int64_t millis = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), millis);
  // 100,000,000 days either way of the epoch, the range dates are commonly kept in.
  constexpr std::int64_t kReach = 8'640'000'000'000'000LL;
  // The end check demands that the whole text was a number: "12:30" stops at the colon and is
  // returned as text. A number too large for 64 bits is caught by the error code, and one outside
  // the range never reaches the clock.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || millis > kReach ||
      millis < -kReach) {
    return trimmed;
  }
  return opDayAndTime(Clock::fromMillis(millis), locale);
}

// Chinese puts words on both sides of the label, so a shared prefix would not do for all
// languages.
QString flowLine(const AppLocalizations& t, const QString& label) {
  if (t.localeName == QLatin1String("ru")) return QStringLiteral("Настроить: ") + label;
  if (t.localeName == QLatin1String("zh")) return QStringLiteral("设置") + label + QStringLiteral("流程");
  return QStringLiteral("Edit ") + label + QStringLiteral(" flow");
}

QString pipelineLine(const AppLocalizations& t, const QString& line, const QString& rest) {
  if (rest == QLatin1String("payment_corp"))
    return flowLine(t, t.pick("Corporate payment", "Корпоративный платёж", "对公付款"));
  const std::optional<BookDocKind> kind = docKindNamed(rest);
  // An unknown kind leaves the whole line as stored, key included.
  return kind ? flowLine(t, docKindLabel(t, *kind)) : line;
}

QString formatLine(const AppLocalizations& t, const QString& line, const QString& locale, const std::string& scope) {
  if (line == QLatin1String("cover")) return t.pick("Ledger cover", "Обложка", "账本封面");
  if (line.startsWith(QLatin1String("mode:"))) {
    const QStringList parts = line.split(u':');
    // "mode:local:cloud" has three parts and reads "On device → Private cloud"; any other number
    // of parts falls through to the general handling.
    if (parts.size() == 3) return modeLabel(t, parts[1]) + kArrow + modeLabel(t, parts[2]);
  }
  const qsizetype colon = line.indexOf(u':');
  // A line with no colon, or one that starts with it, has no key and is shown as it stands.
  if (colon <= 0) return line;
  const QString key = line.left(colon);
  const QString rest = line.mid(colon + 1);
  // Only the first arrow splits the value. It is searched for without the spaces of kArrow, so
  // "role:member→admin" yields "member" and "admin" and shows as "Role：Member → Admin".
  const qsizetype arrow = rest.indexOf(QChar(0x2192));
  const bool changed = arrow >= 0;
  const QString before = changed ? rest.left(arrow) : QString();
  const QString after = changed ? rest.mid(arrow + 1) : rest;

  // These keys come before the general lookup because their values need their own reading: times
  // are converted on each side of the arrow, while the other three work on the unsplit rest.
  if (key == QLatin1String("time")) {
    return t.pick("Date", "Дата", "日期") + kColon + timeSide(before, locale) + kArrow + timeSide(after, locale);
  }
  if (key == QLatin1String("fx")) return fxLine(t, rest);
  if (key == QLatin1String("pipeline")) return pipelineLine(t, line, rest);
  if (key == QLatin1String("merchant")) return t.pick("Add merchant", "Новый контрагент", "新增商客") + kColon + rest.trimmed();
  const QString label = fieldLabel(t, key, scope);
  const QString value = changed ? valueLabel(t, key, before) + kArrow + valueLabel(t, key, after) : valueLabel(t, key, rest);
  // With no label the key is left out and the value stands alone.
  return label.isEmpty() ? value : label + kColon + value;
}

}  // namespace

// The date, with its year, and the 24-hour time are formatted separately in the given locale and
// joined by a space.
QString opDayAndTime(TimePoint at, const QString& locale) {
  const std::string tag = locale.toStdString();
  return QString::fromStdString(formatDateSkeleton(at, tag, "yMMMd")) + u' ' +
         QString::fromStdString(formatDateSkeleton(at, tag, "Hm"));
}

QStringList opChangeLines(const AppLocalizations& t, const std::optional<std::string>& text, const QString& locale,
                          const std::string& scope) {
  QStringList lines;
  // "features" gives no lines only when it is the entire text; as one line among others it goes
  // through formatLine().
  if (!text || text->empty() || *text == "features") return lines;
  for (const QString& raw : QString::fromStdString(*text).split(u'\n')) {
    const QString line = raw.trimmed();
    // Blank lines are dropped, so the result can be shorter than the stored text, or empty.
    if (!line.isEmpty()) lines << formatLine(t, line, locale, scope);
  }
  return lines;
}

}  // namespace voma
