/*
 * Holds the built-in category catalog and the operations around it. Catalog rows become Category
 * records either all together for one book or filtered by scene, with names in the chosen
 * language. Separately, it gives parentless categories a parent of their own and searches a book's
 * categories for the one that transfer fees belong to. The tree has two levels, linked by parent
 * ids, and the functions return copies without changing their input.
 */
#include "domain/names/category_presets.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "domain/common/white_space.h"

namespace voma {

namespace {

// One catalog row. The views refer to string literals, so they stay valid for the whole run of the
// program.
struct Preset {
  std::string_view id;
  std::string_view parent;  // empty for a parent
  CategoryGroup group;
  TxType type;
  std::string_view icon;  // empty for a parent
  // Opaque colors such as 0xffc45c4a do not fit a signed 32-bit integer, so the field is 64 bits
  // wide.
  std::int64_t color;
  std::string_view zh;
  std::string_view en;
  std::string_view ru;
};

using G = CategoryGroup;
using T = TxType;

// Each parent row comes before its children, and the functions below keep that order. The array
// size must be changed along with the rows: too small a number fails to compile, while too large a
// one adds blank rows. A child may have another group than its parent, as c-red does, so the group
// must be read from the row itself.
constexpr std::array<Preset, 39> kCatalog{{
    {"p-live", "", G::life, T::expense, "", 0xffc45c4a, "吃喝住行", "Daily life", "Быт"},
    {"c-food", "p-live", G::life, T::expense, "food", 0xffc45c4a, "餐饮", "Dining", "Еда"},
    {"c-transit", "p-live", G::life, T::expense, "transit", 0xff4a6fa5, "交通", "Transit", "Транспорт"},
    {"c-home", "p-live", G::life, T::expense, "home", 0xff8b7355, "居住", "Housing", "Жильё"},
    {"c-travel", "p-live", G::life, T::expense, "travel", 0xff3d8b8b, "旅行", "Travel", "Поездки"},
    {"c-phone", "p-live", G::life, T::expense, "phone", 0xff4a5c8a, "通讯", "Phone", "Связь"},
    {"p-shop", "", G::life, T::expense, "", 0xffc8924a, "购物消费", "Shopping", "Покупки"},
    {"c-shop", "p-shop", G::life, T::expense, "shop", 0xffc8924a, "购物", "Purchases", "Товары"},
    {"c-daily", "p-shop", G::life, T::expense, "daily", 0xff6b8f8a, "日用", "Household", "Бытовые товары"},
    {"c-clothes", "p-shop", G::life, T::expense, "clothes", 0xffb86b7a, "服饰", "Clothes", "Одежда"},
    {"c-pet", "p-shop", G::life, T::expense, "pet", 0xffd4a04a, "宠物", "Pets", "Питомцы"},
    {"p-other-e", "", G::life, T::expense, "", 0xff6b6560, "其他支出", "Other expenses", "Прочие расходы"},
    {"c-play", "p-other-e", G::life, T::expense, "play", 0xff7a5c9e, "娱乐", "Entertainment", "Развлечения"},
    {"c-med", "p-other-e", G::life, T::expense, "med", 0xffc45c7a, "医疗", "Medical", "Медицина"},
    {"c-edu", "p-other-e", G::life, T::expense, "edu", 0xff3d6bb3, "教育", "Education", "Образование"},
    {"c-gift", "p-other-e", G::life, T::expense, "social", 0xffc43c3c, "人情", "Gifts", "Подарки"},
    {"c-other-e", "p-other-e", G::life, T::expense, "other", 0xff6b6560, "其他", "Other", "Прочее"},
    {"p-biz-e", "", G::business, T::expense, "", 0xffc8924a, "经营支出", "Business expenses", "Расходы по делу"},
    {"c-stock", "p-biz-e", G::business, T::expense, "stock", 0xffc8924a, "进货", "Inventory", "Закупки"},
    {"c-office", "p-biz-e", G::business, T::expense, "office", 0xff5c6b7a, "办公", "Office", "Офис"},
    {"c-outsource", "p-biz-e", G::business, T::expense, "outsource", 0xff4a6fa5, "外包", "Outsourcing", "Подряд"},
    {"c-factory", "p-biz-e", G::business, T::expense, "factory", 0xff6b6560, "生产", "Production", "Производство"},
    {"c-venue", "p-biz-e", G::business, T::expense, "venue", 0xff6b5c4a, "场地", "Premises", "Помещение"},
    {"c-tax", "p-biz-e", G::business, T::expense, "tax", 0xff8b5a3c, "税费", "Tax", "Налоги"},
    {"c-entertain", "p-biz-e", G::business, T::expense, "entertain", 0xffb87a3d, "招待", "Entertaining",
     "Представительские"},
    {"c-biz-other-e", "p-biz-e", G::business, T::expense, "other", 0xff6b6560, "其他", "Other", "Прочее"},
    {"p-work", "", G::invest, T::income, "", 0xffc8924a, "劳动收入", "Earned income", "Трудовой доход"},
    {"c-salary", "p-work", G::invest, T::income, "salary", 0xffc8924a, "工资", "Salary", "Зарплата"},
    {"c-bonus", "p-work", G::invest, T::income, "bonus", 0xffc9a227, "奖金", "Bonus", "Премия"},
    {"c-side", "p-work", G::invest, T::income, "side", 0xff4a7a6a, "兼职", "Side job", "Подработка"},
    {"p-other-i", "", G::invest, T::income, "", 0xff1f8a5b, "其他收入", "Other income", "Прочие доходы"},
    {"c-invest", "p-other-i", G::invest, T::income, "invest", 0xff1f8a5b, "理财", "Investing", "Инвестиции"},
    {"c-interest", "p-other-i", G::invest, T::income, "interest", 0xff2a9d6a, "利息", "Interest", "Проценты"},
    {"c-red", "p-other-i", G::life, T::income, "redpack", 0xffc43c3c, "红包", "Red packet", "Красный пакет"},
    {"c-refund", "p-other-i", G::life, T::income, "refund", 0xff6b8f8a, "退款", "Refund", "Возврат"},
    {"c-other-i", "p-other-i", G::life, T::income, "other", 0xff6b6560, "其他", "Other", "Прочее"},
    {"p-biz-i", "", G::business, T::income, "", 0xffc8924a, "经营收入", "Business income", "Доходы по делу"},
    {"c-sales", "p-biz-i", G::business, T::income, "stock", 0xffc8924a, "货款", "Sales", "Выручка"},
    {"c-biz-other-i", "p-biz-i", G::business, T::income, "other", 0xff6b6560, "其他", "Other", "Прочее"},
}};

Category categoryOf(const Preset& preset, const std::string& bookId, std::string_view languageCode) {
  Category category;
  category.id = preset.id;
  category.bookId = bookId;
  // The code must match exactly: "en" and "ru" pick their columns, and anything else gets the
  // Chinese name.
  category.name = languageCode == "en" ? preset.en : languageCode == "ru" ? preset.ru : preset.zh;
  category.icon = preset.icon;
  category.color = preset.color;
  category.group = preset.group;
  category.type = preset.type;
  // A top-level row leaves parentId unset instead of storing an empty string.
  if (!preset.parent.empty()) category.parentId = std::string(preset.parent);
  category.isParent = preset.parent.empty();
  category.at = 0;
  return category;
}

// Names only the top-level rows of a scene; sceneCategories pulls in their children. The ids must
// match the catalog exactly, since an unknown one would simply select nothing.
std::vector<std::string_view> sceneParents(BookScene scene) {
  switch (scene) {
    case BookScene::daily:
      return {"p-live", "p-shop", "p-other-e", "p-work", "p-other-i"};
    case BookScene::business:
      return {"p-biz-e", "p-biz-i"};
    case BookScene::custom:
      // A custom scene starts with no presets and takes the empty list below.
      break;
  }
  return {};
}

bool inSet(const std::set<std::string>& names, std::string_view name) {
  // Only the category name is trimmed. The entries of the set have to be stored trimmed already,
  // and letter case must match.
  return names.contains(std::string(trimWhiteSpace(name)));
}

}  // namespace

std::vector<Category> catalogCategories(const std::string& bookId, std::string_view languageCode) {
  std::vector<Category> categories;
  categories.reserve(kCatalog.size());
  for (const Preset& preset : kCatalog) categories.push_back(categoryOf(preset, bookId, languageCode));
  return categories;
}

// The records carry an empty book id, so the caller has to fill it in before they belong to a
// book. The business scene gives 12 records and the daily scene the other 27; a custom scene gives
// none.
std::vector<Category> sceneCategories(BookScene scene, std::string_view languageCode) {
  const std::vector<std::string_view> parents = sceneParents(scene);
  const auto chosen = [&](std::string_view id) { return std::find(parents.begin(), parents.end(), id) != parents.end(); };
  std::vector<Category> categories;
  for (const Preset& preset : kCatalog) {
    // A parent row is matched by its own id and a child by its parent's. The empty parent of a
    // top-level row matches nothing, because no scene lists an empty id.
    if (chosen(preset.id) || chosen(preset.parent)) categories.push_back(categoryOf(preset, {}, languageCode));
  }
  return categories;
}

// Puts every loose category under a parent derived from it. Parents and already attached
// categories pass through unchanged, and relative order is kept. Running it on its own result
// changes nothing, since each record there is a parent or has a parent id.
std::vector<Category> attachLevel1(const std::vector<Category>& categories) {
  std::unordered_set<std::string> ids;
  // All ids are collected before any parent is made, so one that appears later in the list is
  // still recognized and not created twice.
  for (const Category& category : categories) ids.insert(category.id);
  std::vector<Category> result;
  result.reserve(categories.size());
  for (const Category& category : categories) {
    // An empty parent id counts as no parent.
    if (category.isParent || (category.parentId && !category.parentId->empty())) {
      result.push_back(category);
      continue;
    }
    // The id is derived and not random, so the same category gets the same parent on each run:
    // "c-x" leads to "p-c-x".
    const std::string parentId = "p-" + category.id;
    // insert reports whether the id was new. If it was already taken, no parent is added and the
    // leaf is attached to the existing id.
    if (ids.insert(parentId).second) {
      Category parent;
      parent.id = parentId;
      parent.bookId = category.bookId;
      parent.name = category.name;
      parent.icon = "";
      parent.color = category.color;
      parent.group = category.group;
      parent.type = category.type;
      parent.isParent = true;
      parent.at = 0;
      result.push_back(std::move(parent));
    }
    // A copy is changed because the input is const; the new parent, if there is one, already
    // stands before it in the result.
    Category leaf = category;
    leaf.parentId = parentId;
    result.push_back(std::move(leaf));
  }
  return result;
}

// Looks for an expense category of this book with one of the fee names, preferring one under a
// parent with one of the parent names. Without such a child it settles for the first fee category
// in list order, and gives none if there is no match at all.
std::optional<Category> findTransferFeeCategory(const std::vector<Category>& categories, std::string_view bookId,
                                                const std::set<std::string>& feeNames,
                                                const std::set<std::string>& parentNames) {
  // Pointers into the argument avoid copying each candidate. They hold because the vector is not
  // modified here, and the result is returned as a copy.
  std::vector<const Category*> expenses;
  for (const Category& category : categories) {
    if (category.bookId == bookId && category.type == TxType::expense) expenses.push_back(&category);
  }
  // Only the first matching parent counts; fee categories under a second one with a matching name
  // get no preference.
  const auto parent = std::find_if(expenses.begin(), expenses.end(),
                                   [&](const Category* c) { return c->isParent && inSet(parentNames, c->name); });
  const Category* firstFee = nullptr;
  for (const Category* category : expenses) {
    if (category->isParent || !inSet(feeNames, category->name)) continue;
    // The end check must come first, since the iterator is dereferenced right after it. An unset
    // parentId never equals an id.
    if (parent != expenses.end() && category->parentId == (*parent)->id) return *category;
    // Remembered but not returned yet, because a better match under the parent may still follow.
    if (!firstFee) firstFee = category;
  }
  if (firstFee) return *firstFee;
  return std::nullopt;
}

}  // namespace voma
