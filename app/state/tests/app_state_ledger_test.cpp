// Ledger look-ups over the loaded books.
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Checks which rows the look-ups return when several books are loaded: accounts are limited by the
// member's rights, a category is sought in the current book before the others, and a book with
// nothing stored gets default rates and features.
class LookupTest : public LedgerFixture {};

TEST_F(LookupTest, AccountsAsTheMemberSeesThem) {
  AppState& s = withBook();
  s.accounts.push_back(account("a-other", "CNY", "b2"));
  PermissionGroupChanges rights;
  rights.accountIds = std::vector<std::string>{"a-usd"};
  asMember(rights);
  EXPECT_FALSE(s.account("a-cny")) << "exists, but the rights do not cover it";
  EXPECT_TRUE(s.account("a-usd"));
  EXPECT_FALSE(s.account("a-other")) << "another book's account";
  // bookAccounts ignores the member's rights and still counts all five, while accountsOf applies
  // them and leaves one.
  EXPECT_EQ(s.bookAccounts("b1").size(), 5u);
  ASSERT_EQ(s.accountsOf("b1").size(), 1u);
  EXPECT_EQ(s.accountsOf("b1")[0].id, "a-usd");
}

TEST_F(LookupTest, CategoriesMerchantsRatesAndFeatures) {
  AppState& s = withBook();
  // The c-2 of b2 stands before that of b1, so taking the first match in the list would return
  // "Other" instead of "Here".
  s.categories = {Category::fromJson(Json{{"id", "c-1"}, {"bookId", "b2"}, {"name", "There"}}),
                  Category::fromJson(Json{{"id", "c-2"}, {"bookId", "b2"}, {"name", "Other"}}),
                  Category::fromJson(Json{{"id", "c-2"}, {"bookId", "b1"}, {"name", "Here"}})};
  EXPECT_EQ(s.category("c-1")->name, "There") << "found in another loaded book";
  EXPECT_EQ(s.category("c-2")->name, "Here") << "the current book first";
  EXPECT_FALSE(s.category(std::nullopt));
  EXPECT_EQ(s.categoriesOf("b2").size(), 2u);
  s.merchants = {Merchant::fromJson(Json{{"id", "m-1"}, {"bookId", "b2"}, {"name", "Shop"}})};
  EXPECT_EQ(s.merchantById("m-1")->name, "Shop");
  EXPECT_TRUE(s.merchantsOf("b1").empty());
  EXPECT_EQ(s.fxOf("b9"), BookFx{});
  const BookFeatures none = s.featuresOf("b9");
  EXPECT_TRUE(none.expense && none.income && none.transfer);
  EXPECT_FALSE(none.advance || none.collect || none.reimburse || none.payment);
}

}  // namespace
}  // namespace voma::tests
