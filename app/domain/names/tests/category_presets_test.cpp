/*
 * Checks four operations on category lists: building the catalogue, building a scene's starter
 * list, giving loose leaves a parent, and finding the category for a transfer fee. The catalogue
 * and scene tests look entries up by id or compare id sequences, so a changed order fails as well
 * as a changed entry. The last two tests build small lists by hand, in which the position of an
 * entry is part of what is checked. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/names/category_presets.h"

namespace voma {
namespace {

std::vector<std::string> idsOf(const std::vector<Category>& categories) {
  std::vector<std::string> ids;
  for (const Category& c : categories) ids.push_back(c.id);
  return ids;
}

// The id must be in the list, since the search result is dereferenced directly. The reference
// points into the list passed in, so with a temporary list it lasts until the end of the full
// expression.
const Category& byId(const std::vector<Category>& categories, const std::string& id) {
  return *std::find_if(categories.begin(), categories.end(), [&](const Category& c) { return c.id == id; });
}

// The defaults give an expense category in book "b1", so a test spells out type or book just where
// they matter.
Category makeCategory(std::string id, std::string name, bool isParent, std::optional<std::string> parentId,
                      TxType type = TxType::expense, std::string bookId = "b1") {
  Category c;
  c.id = std::move(id);
  c.bookId = std::move(bookId);
  c.name = std::move(name);
  c.isParent = isParent;
  c.parentId = std::move(parentId);
  c.type = type;
  return c;
}

TEST(CategoryPresets, CatalogIsNamedOnlyForExactLanguageCodes) {
  const auto zh = catalogCategories("b1");
  ASSERT_EQ(zh.size(), 39u);
  EXPECT_EQ(zh.front().name, "吃喝住行");
  EXPECT_EQ(zh.front().icon, "");
  EXPECT_TRUE(zh.front().isParent);
  EXPECT_EQ(zh.front().parentId, std::nullopt);
  EXPECT_EQ(zh.front().bookId, "b1");
  // A regional tag is not reduced to its language: "en_US" gets the same Chinese name as the
  // unlisted "de", while plain "en" below gets "Gifts".
  EXPECT_EQ(byId(catalogCategories("b1", "en_US"), "c-gift").name, "人情");
  EXPECT_EQ(byId(catalogCategories("b1", "de"), "c-gift").name, "人情");
  // Taken by value because the catalogue is a temporary; a reference would dangle in the checks
  // that follow.
  const Category gift = byId(catalogCategories("b1", "en"), "c-gift");
  EXPECT_EQ(gift.name, "Gifts");
  EXPECT_EQ(gift.icon, "social");
  EXPECT_EQ(gift.parentId, "p-other-e");
  EXPECT_EQ(byId(catalogCategories("b1", "ru"), "p-biz-i").name, "Доходы по делу");
}

TEST(CategoryPresets, GroupsOfIncomeCategories) {
  const auto all = catalogCategories("b1");
  for (const char* id : {"p-work", "p-other-i", "c-salary", "c-bonus", "c-side", "c-invest", "c-interest"}) {
    // The streamed id tells which entry of the loop failed.
    EXPECT_EQ(byId(all, id).group, CategoryGroup::invest) << id;
  }
  for (const char* id : {"c-red", "c-refund", "c-other-i"}) EXPECT_EQ(byId(all, id).group, CategoryGroup::life) << id;
}

TEST(CategoryPresets, Scenes) {
  EXPECT_TRUE(sceneCategories(BookScene::custom, "en").empty());
  EXPECT_EQ(sceneCategories(BookScene::daily, "zh").size(), 27u);
  // Comparing the whole id sequence fixes the order too: a parent stands before its children, and
  // the expense block before the income block.
  EXPECT_EQ(idsOf(sceneCategories(BookScene::business, "en")),
            (std::vector<std::string>{"p-biz-e", "c-stock", "c-office", "c-outsource", "c-factory", "c-venue",
                                      "c-tax", "c-entertain", "c-biz-other-e", "p-biz-i", "c-sales",
                                      "c-biz-other-i"}));
  // Scene entries carry an empty book id, unlike catalogue entries, which get the id passed in.
  EXPECT_EQ(sceneCategories(BookScene::business, "en").front().bookId, "");
}

TEST(CategoryPresets, AttachLevel1GivesLeavesAParent) {
  Category leaf = makeCategory("x", "Snacks", false, std::nullopt);
  // Colour and time get values that differ from the defaults, so the checks can tell what the new
  // parent takes over from the leaf and what it does not.
  leaf.color = 0xff112233;
  leaf.at = 77;
  const Category parent = makeCategory("p-live", "Life", true, std::nullopt);
  const Category child = makeCategory("c-food", "Food", false, std::string("p-live"));

  const auto repaired = attachLevel1({parent, leaf, child});
  // The new parent's id is "p-" plus the leaf's id, and it goes directly before the leaf, so "x"
  // at index 1 becomes "p-x", "x" while its neighbours keep their order.
  ASSERT_EQ(idsOf(repaired), (std::vector<std::string>{"p-live", "p-x", "x", "c-food"}));
  EXPECT_EQ(repaired[0], parent);
  EXPECT_TRUE(repaired[1].isParent);
  EXPECT_EQ(repaired[1].name, "Snacks");
  EXPECT_EQ(repaired[1].icon, "");
  EXPECT_EQ(repaired[1].color, 0xff112233);
  // The parent copies name and colour but starts with time 0; the leaf keeps its 77 and changes in
  // its parent id.
  EXPECT_EQ(repaired[1].at, 0);
  EXPECT_EQ(repaired[2].parentId, "p-x");
  EXPECT_EQ(repaired[2].at, 77);
  EXPECT_EQ(repaired[3], child);

  // An existing p-x is not made again; two leaves with one id share one new parent.
  const Category existing = makeCategory("p-x", "Old", true, std::nullopt);
  EXPECT_EQ(idsOf(attachLevel1({existing, leaf})), (std::vector<std::string>{"p-x", "x"}));
  EXPECT_EQ(idsOf(attachLevel1({leaf, leaf})), (std::vector<std::string>{"p-x", "x", "x"}));
  // An empty parent id counts as none.
  EXPECT_EQ(idsOf(attachLevel1({makeCategory("y", "Y", false, std::string())})),
            (std::vector<std::string>{"p-y", "y"}));
}

TEST(CategoryPresets, TransferFeePrefersTheNamedParent) {
  const std::set<std::string> fees{"Fees"};
  const std::set<std::string> parents{"Finance"};
  // The order is deliberate: an income match comes first, then a match under the wrong parent,
  // then the wanted one. The blanks in " Finance " and " Fees" show that names are trimmed before
  // they are looked up in the sets.
  const std::vector<Category> categories{
      makeCategory("c-fee-i", "Fees", false, std::string("p-in"), TxType::income),
      makeCategory("p-misc", "Misc", true, std::nullopt),
      makeCategory("c-fee-1", "Fees", false, std::string("p-misc")),
      makeCategory("p-fin", " Finance ", true, std::nullopt),
      makeCategory("c-fee-2", " Fees", false, std::string("p-fin")),
      makeCategory("c-fee-other-book", "Fees", false, std::string("p-fin"), TxType::expense, "b2"),
  };
  // The parent's name outweighs position: c-fee-2 wins although c-fee-1 stands earlier.
  EXPECT_EQ(findTransferFeeCategory(categories, "b1", fees, parents)->id, "c-fee-2");
  // With no parent of a listed name the search falls back to c-fee-1, the first expense match in
  // the book.
  EXPECT_EQ(findTransferFeeCategory(categories, "b1", fees, {"Nope"})->id, "c-fee-1");
  EXPECT_EQ(findTransferFeeCategory({categories[0]}, "b1", fees, parents), std::nullopt);
  EXPECT_EQ(findTransferFeeCategory(categories, "b3", fees, parents), std::nullopt);
}

}  // namespace
}  // namespace voma
