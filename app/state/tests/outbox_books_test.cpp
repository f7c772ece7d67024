// Only books that live on a sync server collect outbox keys: edits of a local
// book leave the outbox empty, the same edits of a cloud book fill it.
#include <algorithm>

#include "state/setup/book_setup.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

class OutboxBooksTest : public LedgerFixture {};

struct Edit {
  const char* name;
  // Makes a change of b1 that differs each time by `n`; gives the keys a cloud book queues for it.
  std::function<std::vector<std::string>(AppState&, int n)> run;
};

TEST_F(OutboxBooksTest, OnlyACloudBookCollectsKeys) {
  AppState& s = withBook();
  asOwner();
  Person other;
  other.id = "m-2";
  other.role = MemberRole::member;
  access().members()["b1"].push_back(other);
  const Edit edits[] = {
      {"an account",
       [](AppState& s, int n) {
         const std::string name = "Wallet " + std::to_string(n);
         s.setup().addAccount("CNY", std::nullopt, std::nullopt, name, 0, AccountType::cash);
         const auto added = std::find_if(s.accounts.begin(), s.accounts.end(), [&](const Account& a) { return a.name == name; });
         return std::vector<std::string>{"account:" + (added == s.accounts.end() ? "" : added->id), "acl", "catalog"};
       }},
      {"a category",
       [](AppState& s, int n) {
         runToEnd(s.setup().addCategory(0xff000000, "star", "Food " + std::to_string(n), TxType::expense));
         return std::vector<std::string>{"header", "catalog"};
       }},
      {"a member",
       [](AppState& s, int n) {
         EXPECT_TRUE(s.members().updateMember("m-2", "Ann " + std::to_string(n), "", false, {}));
         return std::vector<std::string>{"acl", "catalog"};
       }},
      {"the ledger",
       [](AppState& s, int) {
         runToEnd(s.persistLedger());
         return std::vector<std::string>{"acl", "catalog"};
       }},
  };
  int n = 0;
  for (const Edit& edit : edits) {
    s.books[0].mode = BookMode::local;
    edit.run(s, ++n);
    flush();
    EXPECT_TRUE(outbox->outbox().queueOf("b1").empty()) << edit.name << " of a local book";

    s.books[0].mode = BookMode::private_;
    const std::vector<std::string> keys = edit.run(s, ++n);
    flush();
    EXPECT_EQ(outbox->outbox().queueOf("b1"), keys) << edit.name << " of a cloud book";
    outbox->dequeue("b1", outbox->outbox().queueOf("b1"));
  }
}

}  // namespace
}  // namespace voma::tests
