/*
 * Answers what the category dialog starts with and carries out its save and delete. A non-empty
 * draft_ selects draft mode, where the edit goes back to the caller through finished() and the
 * state is not written; otherwise categoryId_ chooses between editing a stored category and adding
 * one. The initial values are worked out from these fields at each read, so the setters only store
 * and emit changed(). Stored saves and deletions run as coroutines that end in finished() or
 * refused().
 */
#include "features/book/category_editor.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <array>

#include "domain/names/book_name.h"
#include "domain/records/category.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

constexpr qint64 kIncomeColor = 0xff1f8a5b;
constexpr qint64 kExpenseColor = 0xffc45c4a;

// Holds both starting colours, expense first and income last, so a new category of either type
// begins on a colour the palette offers.
constexpr std::array<qint64, 10> kPalette{0xffc45c4a, 0xffc8924a, 0xffc43c3c, 0xffb86b7a, 0xff8b7355,
                                          0xff6b6560, 0xff4a6fa5, 0xff4a5c8a, 0xff6b8f8a, kIncomeColor};

// The size is written out, so removing a key without lowering 46 leaves a null pointer at the end,
// which iconKeys() would list as an empty key. "other" has to stay, as initialIcon() starts a new
// category with it.
constexpr std::array<const char*, 46> kIconKeys{
    "food",   "transit", "shop",   "home",    "daily",    "phone",  "clothes",   "play",   "music", "med",
    "edu",    "social",  "flower", "leaf",    "pet",      "travel", "globe",     "stock",  "office", "outsource",
    "tax",    "venue",   "entertain", "factory", "salary", "bonus", "side",      "invest", "diamond", "interest",
    "redpack", "refund", "bank",   "card",    "coins",    "wallet", "fund",      "gas",    "btc",   "eth",
    "stable", "defi",    "heart",  "coffee",  "star",     "other"};

// Unknown numbers fall back to expense.
TxType txTypeOf(int type) { return type == 1 ? TxType::income : type == 2 ? TxType::transfer : TxType::expense; }

}  // namespace

CategoryEditor::CategoryEditor(QObject* parent) : QObject(parent) {}

void CategoryEditor::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

void CategoryEditor::setType(int type) {
  if (type == type_) return;
  type_ = type;
  emit changed();
}

void CategoryEditor::setCategoryId(const QString& id) {
  if (id == categoryId_) return;
  categoryId_ = id;
  emit changed();
}

void CategoryEditor::setParentId(const QString& id) {
  if (id == parentId_) return;
  parentId_ = id;
  emit changed();
}

// A draft without a type keeps the type set before, but one without a parentId clears the parent:
// {name, type: 1} gives type 1 and no parent. An empty draft switches back to stored mode and
// clears the parent too.
void CategoryEditor::setDraft(const QVariantMap& draft) {
  draft_ = draft;
  if (draft.contains("type")) type_ = draft.value("type").toInt();
  parentId_ = draft.value("parentId").toString();
  emit changed();
}

// The pointer leads into the state's own list, so use it at once and do not keep it across a
// co_await or a change of the categories. An id that belongs to another book than the open one
// gives null.
const Category* CategoryEditor::stored() const {
  const AppState* state = VomaScope::state();
  if (!state || categoryId_.isEmpty()) return nullptr;
  const std::string id = categoryId_.toStdString();
  for (const Category& each : state->categories) {
    if (each.id == id && each.bookId == state->currentBookId) return &each;
  }
  return nullptr;
}

QString CategoryEditor::title() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // editing() needs a non-empty starting name, so an id that is not found, or a draft still
  // without a name, gets one of the "Add" titles.
  if (editing()) return t.pick("Edit category", "Изменить категорию", "修改分类");
  if (parentId_.isEmpty()) return t.pick("Add category", "Добавить категорию", "添加分类");
  return t.pick("Add level-2 category", "Добавить категорию 2 уровня", "添加二级分类");
}

QString CategoryEditor::initialName() const {
  if (isDraft()) return draft_.value("name").toString();
  const Category* category = stored();
  return category ? QString::fromStdString(category->name) : QString();
}

QString CategoryEditor::initialIcon() const {
  if (isDraft()) return draft_.value("icon").toString();
  const Category* category = stored();
  // An id that is set but not found gives an empty icon; "other" is reserved for a category that
  // is really new.
  if (!categoryId_.isEmpty()) return category ? QString::fromStdString(category->icon) : QString();
  return QStringLiteral("other");
}

qint64 CategoryEditor::initialColor() const {
  // A draft may come without a colour. It then falls through to the colour of its type, unless a
  // category id is set as well and found.
  if (isDraft() && draft_.contains("color")) return draft_.value("color").toLongLong();
  if (const Category* category = stored()) return category->color;
  return txTypeOf(type_) == TxType::income ? kIncomeColor : kExpenseColor;
}

QVariantList CategoryEditor::palette() const {
  QVariantList colors;
  for (const qint64 color : kPalette) colors.append(color);
  return colors;
}

QStringList CategoryEditor::iconKeys() const {
  QStringList keys;
  for (const char* key : kIconKeys) keys.append(QString::fromLatin1(key));
  return keys;
}

QString CategoryEditor::settleName(const QString& text) {
  return QString::fromStdString(clampBookName(text.trimmed().toStdString()));
}

void CategoryEditor::save(const QString& typed, const QString& icon, qint64 color) {
  const QString name = settleName(typed);
  if (name.isEmpty()) return;
  if (isDraft()) {
    // Starts from the whole draft so that keys the dialog does not know survive; only name, icon
    // and colour are replaced.
    QVariantMap edited = draft_;
    edited.insert("name", name);
    edited.insert("icon", icon);
    edited.insert("color", color);
    emit finished(edited);
    return;
  }
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<CategoryEditor> self(this);
  // Id, type and parent are copied before the coroutine starts, so a later change of the editor's
  // properties cannot redirect a save under way.
  const std::string id = categoryId_.toStdString();
  const TxType type = txTypeOf(type_);
  CategoryAddOptions options;
  if (!parentId_.isEmpty()) options.parentId = parentId_.toStdString();
  Pending::start([state, self, id, type, options, name, icon, color]() -> QCoro::Task<> {
    if (id.empty()) {
      const std::optional<std::string> added =
          co_await state->setup().addCategory(color, icon.toStdString(), name.toStdString(), type, options);
      if (self) added ? emit self->finished(QString::fromStdString(*added)) : self->refuse_();
      co_return;
    }
    // Type and parent are not passed on here: they count for an addition only.
    const bool updated = co_await state->setup().updateCategory(color, icon.toStdString(), id, name.toStdString());
    if (self) updated ? emit self->finished(QString::fromStdString(id)) : self->refuse_();
  });
}

void CategoryEditor::refuse_() {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  emit refused(t.pick("No permission", "Нет доступа", "没有权限"));
}

void CategoryEditor::remove() {
  QPointer<AppState> state(VomaScope::state());
  if (!state || !canDelete()) return;
  const std::string id = categoryId_.toStdString();
  // Asked beforehand so the notice can name the entries as the reason; a refusal by
  // deleteCategory() itself is told as missing permission.
  if (state->setup().categoryHasEntries(id)) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    emit refused(t.pick("This category is used by entries and cannot be deleted.",
                        "Эта категория уже есть в записях, её нельзя удалить.", "已有流水用了这个分类，不能删除。"));
    return;
  }
  QPointer<CategoryEditor> self(this);
  Pending::start([state, self, id]() -> QCoro::Task<> {
    const bool deleted = co_await state->setup().deleteCategory(id);
    if (self) deleted ? emit self->finished(QVariant()) : self->refuse_();
  });
}

}  // namespace voma
