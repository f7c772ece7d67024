// What a round takes from the book's sync state into the state: the accounts the
// server granted this device bound where it may post.
#include "state/app_state_sync_host.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

using RoundGrantsTest = LedgerFixture;

TEST_F(RoundGrantsTest, AMemberPostsOnlyToTheAccountsTheServerGrantedItToWrite) {
  AppState& s = withBook(BookMode::private_);
  asMember({.allAccounts = true, .viewTxs = TxScope::all, .addExpense = true});
  ASSERT_EQ(s.ledger().addTx("a-eur", 100, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::posted)
      << "before the server's grants are read nothing bounds the member's groups";

  // What a round reads of the book's sync state before it starts and after each phase.
  SyncBookFacts facts;
  facts.baseline.accountCaps = std::map<std::string, std::string>{{"a-cny", "write"}, {"a-usd", "read"}};
  StateSyncHost(s).noteSyncFacts("b1", facts);
  struct Case {
    std::string account;
    PostTxResult want;
  };
  for (const Case& c : {Case{"a-cny", PostTxResult::posted}, Case{"a-usd", PostTxResult::denied},
                        Case{"a-eur", PostTxResult::denied}}) {
    EXPECT_EQ(s.ledger().addTx(c.account, 100, std::nullopt, Clock::now(), TxType::expense, {}), c.want) << c.account;
  }
  EXPECT_FALSE(s.members().canSeeAccount("a-eur")) << "an account never granted leaves the member's view";

  // A baseline without account grants leaves the last ones in place.
  StateSyncHost(s).noteSyncFacts("b1", SyncBookFacts{});
  EXPECT_EQ(s.ledger().addTx("a-usd", 100, std::nullopt, Clock::now(), TxType::expense, {}), PostTxResult::denied);
}

}  // namespace
}  // namespace voma::tests
