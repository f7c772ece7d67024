/*
 * Turns the open book's flat category list into the two-level tree the page draws, and hands
 * changes to the state. rebuild() runs at construction, when the follower calls and when the
 * language or the wanted mode changes; it alone writes sections_ and canManage_. The changes run
 * as coroutines on state->setup() and do not edit sections_ themselves, so the tree shows them
 * after a later rebuild(). Where the answer is read, false or empty becomes a refused() notice.
 */
#include "features/book/categories_model.h"

#include <QPointer>
#include <algorithm>
#include <QCoro/QCoroTask>

#include "domain/names/book_name.h"
#include "domain/records/category.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Serves new groups, the loose group, and a rename whose id is not found in the open book.
constexpr std::int64_t kGroupColor = 0xFF6B6560;

TxType txTypeOf(int type) { return type == 1 ? TxType::income : TxType::expense; }

QVariantMap childRow(const Category& category) {
  return {{"id", QString::fromStdString(category.id)},
          {"name", QString::fromStdString(category.name)},
          {"icon", QString::fromStdString(category.icon)},
          {"color", qint64(category.color)}};
}

// Level-2 categories of the type without a place in the tree: no level-1
// category of the same type holds them (a category added before it could be
// given one, or whose group is gone). They are listed apart so they can still
// be renamed, recoloured, deleted and moved into a group.
QVariantList looseOf(const std::vector<Category>& categories, TxType type) {
  // The parent must be a level-1 category of the same type: an expense child pointing at an income
  // group counts as loose, as groupsOf() would not list it under that group either.
  const auto placed = [&](const Category& child) {
    return child.parentId && std::any_of(categories.begin(), categories.end(), [&](const Category& group) {
             return group.isParent && group.type == type && group.id == *child.parentId;
           });
  };
  QVariantList loose;
  for (const Category& child : categories) {
    if (child.type == type && !child.isParent && !placed(child)) loose.append(childRow(child));
  }
  return loose;
}

QVariantList groupsOf(const std::vector<Category>& categories, TxType type, const AppLocalizations& t) {
  QVariantList groups;
  for (const Category& group : categories) {
    if (group.type != type || !group.isParent) continue;
    QVariantList children;
    for (const Category& child : categories) {
      // A child without a parentId compares unequal to every id, so it is skipped here and picked
      // up by looseOf(). Each level-2 category of the type therefore shows up in a group or among
      // the loose ones.
      if (child.type == type && !child.isParent && child.parentId == group.id) children.append(childRow(child));
    }
    groups.append(QVariantMap{{"id", QString::fromStdString(group.id)},
                              {"name", QString::fromStdString(group.name)},
                              {"color", qint64(group.color)},
                              {"loose", false},
                              {"children", children}});
  }
  const QVariantList loose = looseOf(categories, type);
  if (!loose.isEmpty()) {
    // Collected before the loose group is appended, so that group, whose id is empty, is not
    // offered as a place to move into.
    QVariantList targets;
    for (const QVariant& group : groups) {
      const QVariantMap fields = group.toMap();
      targets.append(QVariantMap{{"value", fields.value("id")}, {"label", fields.value("name")}});
    }
    groups.append(QVariantMap{{"id", QString()},
                              {"name", t.pick("Without a group", "Без группы", "未分组")},
                              {"color", qint64(kGroupColor)},
                              {"loose", true},
                              {"children", loose},
                              {"targets", targets}});
  }
  return groups;
}

}  // namespace

CategoriesModel::CategoriesModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

CategoriesModel::~CategoriesModel() = default;

void CategoriesModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void CategoriesModel::setManagingWanted(bool wanted) {
  if (wanted == managingWanted_) return;
  managingWanted_ = wanted;
  rebuild();
}

void CategoriesModel::rebuild() {
  const AppState* state = VomaScope::state();
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // Cleared before the state is looked at: without a state the page gets an empty tree and no
  // right to manage, and changed() still goes out.
  sections_.clear();
  canManage_ = state && state->members().managesBook(state->currentBookId);
  if (state) {
    const std::vector<Category> categories = state->categoriesOf(state->currentBookId);
    for (const int type : {0, 1}) {
      const QVariantList groups = groupsOf(categories, txTypeOf(type), t);
      // A type without categories is left out for a reader but kept while managing, so the page
      // has a section to add the first group to. managing() reads canManage_, which is why that is
      // set before the loop.
      if (groups.isEmpty() && !managing()) continue;
      sections_.append(QVariantMap{{"type", type},
                                   {"title", type == 0 ? t.pick("Expense", "Расход", "支出")
                                                       : t.pick("Income", "Доход", "收入")},
                                   {"groups", groups}});
    }
  }
  emit changed();
}

QString CategoriesModel::settleName(const QString& text) {
  // Trimmed again at the end because the cut may fall just after a space.
  return QString::fromStdString(clampBookName(text.trimmed().toStdString())).trimmed();
}

// Asks the state at the moment of the change, whereas canManage_ only holds the answer of the last
// rebuild().
bool CategoriesModel::stillManages_() const {
  const AppState* state = VomaScope::state();
  return state && state->members().managesBook(state->currentBookId);
}

void CategoriesModel::refuse_() {
  emit refused(lookupAppLocalizations(localeName_).pick("No permission", "Нет доступа", "没有权限"));
}

void CategoriesModel::addGroup(int type, const QString& typed) {
  const QString name = settleName(typed);
  QPointer<AppState> state(VomaScope::state());
  if (name.isEmpty() || !state) return;
  // The page may close while the state is still working; the guarded pointer then turns null and
  // the refusal is dropped instead of reaching a destroyed object.
  QPointer<CategoriesModel> self(this);
  CategoryAddOptions options;
  options.isParent = true;
  Pending::start([state, self, type, name, options]() -> QCoro::Task<> {
    const auto added = co_await state->setup().addCategory(kGroupColor, "", name.toStdString(), txTypeOf(type), options);
    if (self && !added) self->refuse_();
  });
}

void CategoriesModel::renameGroup(const QString& id, const QString& typed) {
  const QString name = settleName(typed);
  QPointer<AppState> state(VomaScope::state());
  if (name.isEmpty() || !state) return;
  // updateCategory() takes the colour along with the name, so the stored colour is looked up and
  // passed back; a rename would otherwise repaint the group. The icon goes as empty, just as
  // addGroup() creates it.
  std::int64_t color = kGroupColor;
  for (const Category& each : state->categoriesOf(state->currentBookId))
    if (each.id == id.toStdString()) color = each.color;
  QPointer<CategoriesModel> self(this);
  Pending::start([state, self, id, name, color]() -> QCoro::Task<> {
    const bool updated = co_await state->setup().updateCategory(color, "", id.toStdString(), name.toStdString());
    if (self && !updated) self->refuse_();
  });
}

// Children are tested before entries, so a category that has both gets the advice to clear its
// level-2 categories first. An empty answer also comes back when there is no state to ask.
QString CategoriesModel::deleteBlock(const QString& id) const {
  const AppState* state = VomaScope::state();
  if (!state) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (state->setup().categoryHasChildren(id.toStdString()))
    return t.pick("Remove its level-2 categories before deleting it.", "Сначала уберите категории 2 уровня.",
                  "下面还有二级分类，不能删除。");
  if (state->setup().categoryHasEntries(id.toStdString()))
    return t.pick("This category is used by entries and cannot be deleted.",
                  "Эта категория уже есть в записях, её нельзя удалить.", "已有流水用了这个分类，不能删除。");
  return {};
}

void CategoriesModel::remove(const QString& id) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<CategoriesModel> self(this);
  // The deletion is tried first and the reason looked up only after a refusal, so the notice fits
  // the state as it is then. If neither children nor entries explain it, the permission notice is
  // used.
  Pending::start([state, self, id]() -> QCoro::Task<> {
    const bool deleted = co_await state->setup().deleteCategory(id.toStdString());
    if (!self || deleted) co_return;
    const QString block = self->deleteBlock(id);
    if (block.isEmpty())
      self->refuse_();
    else
      emit self->refused(block);
  });
}

void CategoriesModel::moveToGroup(const QString& id, const QString& groupId) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<CategoriesModel> self(this);
  Pending::start([state, self, id, groupId]() -> QCoro::Task<> {
    const bool moved = co_await state->setup().moveCategory(id.toStdString(), groupId.toStdString());
    if (self && !moved) self->refuse_();
  });
}

void CategoriesModel::reorder(int type, int from, int to, const QString& groupId) {
  QPointer<AppState> state(VomaScope::state());
  if (!state || from == to) return;
  // Tested before the coroutine starts because the view has already moved the row: rebuild() emits
  // changed() with the stored order, which puts it back. A drop on the same place returns earlier
  // and needs no right.
  if (!stillManages_()) {
    refuse_();
    rebuild();  // the dragged row goes back
    return;
  }
  // An empty id is handed on as no parent, not as a parent whose id is the empty string.
  const std::optional<std::string> parent =
      groupId.isEmpty() ? std::nullopt : std::optional<std::string>(groupId.toStdString());
  Pending::start([state, type, from, to, parent]() -> QCoro::Task<> {
    co_await state->setup().reorderCategories(txTypeOf(type), from, to, parent);
  });
}

}  // namespace voma
