// Categories and merchants of the current book: where new ones stand, changes with
// and without records, deletes, moves into a group, the fee category across
// languages, the manage right.
#include "state/tests/book_config_fixture.h"
#include "state/setup/book_setup.h"

namespace voma::tests {
namespace {

// The tests seed rows straight into the state's lists, run one operation of s().setup() to its
// end, then compare what it left: the rows, the records in history() and the keys in sync->calls.
// Categories seeded this way get no change record, so a record found later comes from the
// operation. Where sync->calls is compared, it is cleared first, so that it holds just what that
// operation queued.
class CategoriesTest : public BookConfigFixture {
 protected:
  // The name repeats the id, so order() can be compared with the seeded ids. The ids must be
  // marked stale because the row goes into the list without passing through the set-up. The
  // returned reference points into a vector: use it before another row is added, which may move
  // the rows.
  Category& addCategoryRow(std::string id, TxType type, bool isParent = false,
                           std::optional<std::string> parentId = std::nullopt, std::string bookId = "b1") {
    Category category;
    category.id = std::move(id);
    category.bookId = std::move(bookId);
    category.name = category.id;
    category.type = type;
    category.isParent = isParent;
    category.parentId = std::move(parentId);
    s().categories.push_back(category);
    s().markIdsStale();
    return s().categories.back();
  }

  // Names are listed instead of ids because a category made by add() gets an id the test cannot
  // know.
  std::vector<std::string> order() {
    std::vector<std::string> ids;
    for (const Category& each : s().categories) ids.push_back(each.name);
    return ids;
  }

  // Returns none when the set-up refuses. The lambda is a temporary and its coroutine writes to
  // the local id by reference, so runToEnd has to finish the task within this statement.
  std::optional<std::string> add(const std::string& name, TxType type, CategoryAddOptions options = {}) {
    std::optional<std::string> id;
    runToEnd([&]() -> QCoro::Task<> { id = co_await s().setup().addCategory(0xff000000, "food", name, type, options); }());
    return id;
  }

  // The same name in three languages. ensureTransferFeeCategory gets the whole set along with the
  // name to create, so a category made in one language can be recognised from another.
  const std::set<std::string> feeNames{"Fee", "Комиссия", "手续费"};
  const std::set<std::string> feeParents{"Transfer fees", "Комиссии перевода", "转账费用"};
};

// The rows of b0 and b2 at both ends show that the place is counted within b1 alone. With no
// income row in b1, an income child goes behind e2, at index 4 and still before z9. An expense
// parent takes index 1, the place of P, and pushes P back.
TEST_F(CategoriesTest, WhereANewCategoryStands) {
  struct Case {
    const char* name;
    TxType type;
    bool isParent;
    std::vector<std::string> expected;
  };
  // The book holds: other-book, P(expense parent), e1, e2, then b2's category.
  const Case cases[] = {
      {"income child after the book's last", TxType::income, false, {"o1", "P", "e1", "e2", "new", "z9"}},
      {"expense parent before the first expense", TxType::expense, true, {"o1", "new", "P", "e1", "e2", "z9"}},
      {"expense child after the last expense", TxType::expense, false, {"o1", "P", "e1", "e2", "new", "z9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same five rows; without this the category added by the case before
    // would shift the places.
    s().categories.clear();
    addCategoryRow("o1", TxType::expense, false, std::nullopt, "b0");
    addCategoryRow("P", TxType::expense, true);
    addCategoryRow("e1", TxType::expense, false, std::string("P"));
    addCategoryRow("e2", TxType::expense, false, std::string("P"));
    addCategoryRow("z9", TxType::expense, false, std::nullopt, "b2");
    CategoryAddOptions options;
    options.isParent = c.isParent;
    ASSERT_TRUE(add("new", c.type, options));
    EXPECT_EQ(order(), c.expected);
  }
  s().categories.clear();
  addCategoryRow("z9", TxType::expense, false, std::nullopt, "b2");
  add("new", TxType::expense);
  EXPECT_EQ(order(), (std::vector<std::string>{"z9", "new"})) << "a book without categories appends";
  EXPECT_FALSE(add("tx", TxType::transfer)) << "no transfer categories";
}

// The set-up drops what does not fit a parent: add() passes the icon "food" and the options name a
// parentId, yet the stored row has neither.
TEST_F(CategoriesTest, AParentHasNoIconAndSameValuesAddNoRecord) {
  CategoryAddOptions parent;
  parent.isParent = true;
  parent.parentId = "ignored";
  const std::string id = *add("Home", TxType::expense, parent);
  // A copy, so the values from before the updates remain to compare with.
  const Category added = s().categories.back();
  EXPECT_EQ(added.icon, "");
  EXPECT_EQ(added.parentId, std::nullopt);
  const std::int64_t at = added.at;
  const std::size_t records = history().size();
  sync->calls.clear();

  // The icon "star" is dropped for a parent and the name is the same, so the row keeps its stamp
  // and no record is made. The call still answers true and still queues the header.
  bool changed = false;
  runToEnd([&]() -> QCoro::Task<> { changed = co_await s().setup().updateCategory(0xff000000, "star", id, "Home"); }());
  EXPECT_TRUE(changed);
  EXPECT_EQ(s().categories.back().icon, "") << "a parent keeps no icon";
  EXPECT_EQ(s().categories.back().at, at);
  EXPECT_EQ(history().size(), records) << "nothing changed: no record";
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 header", "push b1"})) << "but still pushed";

  runToEnd([&]() -> QCoro::Task<> { changed = co_await s().setup().updateCategory(0xff000000, "", id, "House"); }());
  EXPECT_GT(s().categories.back().at, at);
  EXPECT_EQ(history().back().text, "Home → House");
}

// Each child of P is tied to one kind of user: a document, a shortcut or an entry. P is tried
// first, while its children are still there, and the three children show which ties block a
// delete.
TEST_F(CategoriesTest, DeletingIsBlockedByEntriesShortcutsAndChildrenOnly) {
  addCategoryRow("P", TxType::expense, true);
  addCategoryRow("c-doc", TxType::expense, false, std::string("P"));
  addCategoryRow("c-short", TxType::expense, false, std::string("P"));
  addCategoryRow("c-tx", TxType::expense, false, std::string("P"));
  BookDoc& doc = addDoc("doc-1", BookDocStatus::pending, "acc");
  doc.categoryId = "c-doc";
  access().shortcuts().push_back(ComposeShortcut{"sc", "b1", "S", TxType::expense, 0, std::string("c-short"), std::nullopt, std::nullopt, ""});
  addEntry("tx-1", TxType::expense, 10, {}, "acc", std::string("c-tx"));
  const auto remove = [&](const std::string& id) {
    bool deleted = false;
    runToEnd([&]() -> QCoro::Task<> { deleted = co_await s().setup().deleteCategory(id); }());
    return deleted;
  };
  EXPECT_FALSE(remove("P")) << "has children";
  EXPECT_TRUE(remove("c-doc")) << "documents do not block";
  EXPECT_FALSE(remove("c-short"));
  EXPECT_FALSE(remove("c-tx"));
  EXPECT_FALSE(remove("c-none"));
  // Two refusals came after c-doc was deleted, and its record is still the last one: a refused
  // delete leaves no record.
  EXPECT_EQ(history().back().action, "delete");
  EXPECT_EQ(history().back().text, "c-doc");
}

// The indexes count only the children of P, here a, b and c as 0, 1 and 2. Moving 2 to 0 gives c,
// a, b, which are laid back into the list places 1, 3 and 4 that the children held, so "free"
// stays at place 2.
TEST_F(CategoriesTest, ReorderingStaysInsideItsSlot) {
  addCategoryRow("P", TxType::expense, true);
  addCategoryRow("a", TxType::expense, false, std::string("P"));
  addCategoryRow("free", TxType::expense);
  addCategoryRow("b", TxType::expense, false, std::string("P"));
  addCategoryRow("c", TxType::expense, false, std::string("P"));
  runToEnd(s().setup().reorderCategories(TxType::expense, 2, 0, std::string("P")));
  EXPECT_EQ(order(), (std::vector<std::string>{"P", "c", "free", "a", "b"}));
  EXPECT_TRUE(history().empty());
}

TEST_F(CategoriesTest, ACategoryMovesOnlyAsALevel2CategoryIntoAGroupOfItsType) {
  addCategoryRow("P", TxType::expense, true);
  addCategoryRow("Q", TxType::expense, true);
  addCategoryRow("I", TxType::income, true);
  addCategoryRow("a", TxType::expense, false, std::string("P"));
  addCategoryRow("loose", TxType::expense);
  addCategoryRow("b", TxType::expense, false, std::string("P"));
  addCategoryRow("far", TxType::expense, false, std::nullopt, "b2");
  addCategoryRow("R", TxType::expense, true, std::nullopt, "b2");
  const auto move = [&](const std::string& id, const std::string& groupId) {
    bool moved = false;
    runToEnd([&]() -> QCoro::Task<> { moved = co_await s().setup().moveCategory(id, groupId); }());
    return moved;
  };
  struct Refusal {
    const char* why;
    const char* id;
    const char* groupId;
  };
  // Each row breaks one condition and keeps to the others as far as it can, so a refusal points to
  // the check named in its text.
  const Refusal refusals[] = {
      {"a group never goes under another", "Q", "P"},
      {"a level-2 category is no group", "loose", "a"},
      {"a group of the other type", "loose", "I"},
      {"a group that does not exist", "loose", "gone"},
      {"a category of another book", "far", "P"},
      {"a group of another book", "loose", "R"},
  };
  // One copy serves all refusals: the list must equal it after the last of them, so none may leave
  // even a partial change.
  const std::vector<Category> before = s().categories;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    EXPECT_FALSE(move(r.id, r.groupId));
  }
  EXPECT_EQ(s().categories, before);
  EXPECT_TRUE(history().empty());

  sync->calls.clear();
  // "loose" stood at index 4 with b behind it at 5. Placing it after the group's last child moves
  // b to 4 and "loose" to 5, still ahead of the rows of b2.
  ASSERT_TRUE(move("loose", "P"));
  EXPECT_EQ(order(), (std::vector<std::string>{"P", "Q", "I", "a", "b", "loose", "far", "R"})) << "last in its group";
  const Category& moved = s().categories[5];
  EXPECT_EQ(moved.parentId, "P");
  EXPECT_FALSE(moved.isParent);
  EXPECT_GT(moved.at, 0) << "stamped, so the other devices take the new place";
  EXPECT_EQ(history().back().action, "edit");
  EXPECT_EQ(history().back().subjectId, "loose");
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 header", "push b1"}));

  // Q has no children to stand behind, so a keeps index 3 and only its parentId changes.
  ASSERT_TRUE(move("a", "Q")) << "from one group to another";
  EXPECT_EQ(order(), (std::vector<std::string>{"P", "Q", "I", "a", "b", "loose", "far", "R"}))
      << "a group without level-2 categories leaves it where it stood";
  EXPECT_EQ(s().categories[3].parentId, "Q");

  // The move itself would be valid, as b is a child and Q a group of its type and book, so the
  // refusal comes from the missing right.
  becomeNonManager();
  EXPECT_FALSE(move("b", "Q"));
  EXPECT_EQ(s().categories[4].parentId, "P");
}

// The first call creates two rows, the parent ahead of its child, and returns the child. The
// second call passes Russian names but the same sets, so it must return the same id and leave the
// count at two.
TEST_F(CategoriesTest, TheFeeCategoryMadeInEnglishIsFoundFromRussian) {
  std::optional<std::string> english;
  runToEnd([&]() -> QCoro::Task<> {
    english = co_await s().setup().ensureTransferFeeCategory("Fee", feeNames, "Transfer fees", feeParents);
  }());
  ASSERT_TRUE(english);
  const std::size_t count = s().categories.size();
  ASSERT_EQ(count, 2u);
  EXPECT_TRUE(s().categories[0].isParent);
  EXPECT_EQ(s().categories[1].parentId, s().categories[0].id);
  EXPECT_EQ(s().categories[1].icon, "tax");

  becomeNonManager();  // finding needs no right
  std::optional<std::string> russian;
  runToEnd([&]() -> QCoro::Task<> {
    russian = co_await s().setup().ensureTransferFeeCategory("Комиссия", feeNames, "Комиссии перевода", feeParents);
  }());
  EXPECT_EQ(russian, english);
  EXPECT_EQ(s().categories.size(), count);
}

// With no fee category to find, ensureTransferFeeCategory would have to create one, which needs
// the manage right, so it returns none. The merchant is seeded directly because addMerchant is
// refused here too.
TEST_F(CategoriesTest, ANonManagerGetsNone) {
  becomeNonManager();
  std::optional<std::string> fee;
  runToEnd([&]() -> QCoro::Task<> {
    fee = co_await s().setup().ensureTransferFeeCategory("Fee", feeNames, "Transfer fees", feeParents);
  }());
  EXPECT_EQ(fee, std::nullopt);
  EXPECT_FALSE(add("Food", TxType::expense));
  EXPECT_TRUE(s().categories.empty());

  addAccountRow("p1", AccountType::platform, "CNY");
  s().merchants.push_back(Merchant{"mer-1", "b1", "Acme", "shop", 0});
  EXPECT_EQ(s().setup().addMerchant("Shop"), std::nullopt);
  EXPECT_FALSE(s().setup().updateMerchant("bank", "mer-1", "Acme Ltd"));
  EXPECT_FALSE(s().setup().deleteMerchant("mer-1"));
  EXPECT_EQ(s().merchants.size(), 1u);
  EXPECT_EQ(s().merchants[0].name, "Acme");
}

TEST_F(CategoriesTest, MerchantIconChangeReachesOnlyAccountsShowingTheOldIcon) {
  // The name is tidied before it is stored: outer spaces go and the line break becomes a space,
  // giving "Acme Ltd".
  const std::optional<Merchant> acme = s().setup().addMerchant("  Acme\nLtd ", "shop");
  ASSERT_TRUE(acme);
  EXPECT_EQ(history().back().text, "merchant:Acme Ltd");
  Account& follows = addAccountRow("follows", AccountType::platform, "CNY");
  follows.merchantId = acme->id;
  follows.icon = "shop";
  Account& own = addAccountRow("own", AccountType::platform, "CNY");
  own.merchantId = acme->id;
  own.icon = "star";
  sync->calls.clear();

  // The merchant's icon goes from "shop" to "bank". The first account showed "shop" and follows;
  // the second shows "star", its own choice, and stays. Only the account that changed is queued,
  // and one push covers both keys.
  EXPECT_TRUE(s().setup().updateMerchant("bank", acme->id, "Acme"));
  EXPECT_EQ(s().accounts[0].icon, "bank");
  EXPECT_EQ(s().accounts[1].icon, "star");
  EXPECT_EQ(s().merchants[0].icon, "bank");
  EXPECT_EQ(history().back().text, "Acme Ltd → Acme");
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 acl", "enqueue b1 account:follows", "push b1"}));

  // An empty icon leaves the stored "bank" as it is, and the name is the same. Unlike an unchanged
  // category update, this queues and pushes nothing.
  sync->calls.clear();
  EXPECT_TRUE(s().setup().updateMerchant("", acme->id, "Acme")) << "unchanged: true, nothing done";
  EXPECT_TRUE(sync->calls.empty());
  EXPECT_FALSE(s().setup().deleteMerchant(acme->id)) << "used by accounts";
  // Removing the accounts takes away the last use of the merchant, so the same delete now
  // succeeds.
  s().accounts.clear();
  EXPECT_TRUE(s().setup().deleteMerchant(acme->id));
  EXPECT_EQ(history().back().text, "Acme");
}

}  // namespace
}  // namespace voma::tests
