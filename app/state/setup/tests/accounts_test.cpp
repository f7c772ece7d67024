// Accounts of the current book: adding, changing under the currency lock,
// deleting with its cascade, reordering, titles and the manage right.
#include "state/tests/book_config_fixture.h"
#include "state/setup/book_setup.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Runs the account methods of setup() on rows seeded through the fixture, then compares the
// account list, the history and the recorded sync calls. Many checks rest on exact order, of
// accounts as well as of sync calls. Tests that loop over cases share one fixture, so they empty
// the rows before each case.
class AccountsTest : public BookConfigFixture {};

TEST_F(AccountsTest, AddingPutsTheAccountFirstWithItsTypeLook) {
  // A row of another book is there from the start, to show that new accounts go in front of it as
  // well.
  addAccountRow("other", AccountType::cash, "CNY", 0, "b2");
  Merchant acme{"mer-1", "b1", "Acme", "bank"};
  s().merchants.push_back(acme);
  // The padded name must come out trimmed, and with neither icon nor merchant given the look has
  // to come from the account type.
  s().setup().addAccount("CNY", std::nullopt, std::nullopt, "  Wallet  ", 500, AccountType::cash);
  s().setup().addAccount("USD", std::nullopt, std::string("mer-1"), "Deposit", 0, AccountType::receivable);
  s().setup().addAccount("USD", std::string("star"), std::string("mer-gone"), "Loan", 0, AccountType::liability);
  ASSERT_EQ(s().accounts.size(), 4u);
  // Each new account goes to the front, so the list reads in reverse: Loan, Deposit, Wallet, then
  // the older row.
  const Account& loan = s().accounts[0];
  const Account& deposit = s().accounts[1];
  const Account& wallet = s().accounts[2];
  EXPECT_EQ(loan.name, "Loan");
  EXPECT_EQ(loan.icon, "star");
  // Only the icon was passed in, so the colour still has to be filled in.
  EXPECT_EQ(loan.color, 0xffc43c3c);
  EXPECT_EQ(loan.merchantId, "mer-gone") << "kept even without such a merchant";
  EXPECT_EQ(deposit.icon, "bank") << "the merchant's icon";
  EXPECT_EQ(wallet.name, "Wallet");
  EXPECT_EQ(wallet.icon, "coins");
  EXPECT_EQ(wallet.openingCents, 500);
  EXPECT_EQ(s().accounts[3].id, "other");

  const std::vector<OpRecord> records = history();
  // History runs the other way from the account list: the first record belongs to Wallet, the
  // first one added.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].action, "add");
  EXPECT_EQ(records[0].scope, "account");
  EXPECT_EQ(records[0].subjectId, wallet.id);
  EXPECT_EQ(records[0].text, "Wallet");
  // Every single add queues its account, then the configuration, then asks for a push. Nothing is
  // merged across the three adds.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 account:" + wallet.id, "enqueue b1 acl", "push b1",
                                                   "enqueue b1 account:" + deposit.id, "enqueue b1 acl", "push b1",
                                                   "enqueue b1 account:" + loan.id, "enqueue b1 acl", "push b1"}));

  s().setup().addAccount("CNY", std::nullopt, std::nullopt, "   ", 0, AccountType::cash);
  EXPECT_EQ(s().accounts.size(), 4u) << "a blank name is refused";
}

TEST_F(AccountsTest, CurrencyLock) {
  enum class Use { none, entry, pendingDoc, returnedDoc, voidedDoc };
  struct Case {
    const char* name;
    Use use;
    const char* from;
    const char* to;
    const char* currency;
    // The opening amount expected after the change. Every case starts from 1000.
    std::int64_t opening;
  };
  // CNY counts in hundredths and BTC in eight decimal places, so the opening amount grows by a
  // factor of 1000000. 1000 stands for 10.00, which becomes 1000000000 and is still 10.
  const Case cases[] = {
      {"entries keep USD", Use::entry, "USD", "EUR", "USD", 1000},
      {"USDT is the same ledger", Use::entry, "USD", "USDT", "USDT", 1000},
      {"no entries: free", Use::none, "USD", "EUR", "EUR", 1000},
      {"CNY to BTC rescales", Use::none, "CNY", "BTC", "BTC", 1000 * 1000000LL},
      {"a pending document locks", Use::pendingDoc, "USD", "EUR", "USD", 1000},
      {"a returned document locks", Use::returnedDoc, "USD", "EUR", "USD", 1000},
      {"a voided document does not", Use::voidedDoc, "USD", "EUR", "EUR", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What one case leaves behind could lock the account of the next.
    s().transactions.clear();
    access().docs().clear();
    s().accounts.clear();
    addAccountRow("acc", AccountType::cash, c.from, 1000);
    if (c.use == Use::entry) addEntry("tx-1", TxType::expense, 5, {}, "acc");
    if (c.use == Use::pendingDoc) addDoc("doc-1", BookDocStatus::pending, "acc");
    if (c.use == Use::returnedDoc) addDoc("doc-1", BookDocStatus::returned, "acc");
    if (c.use == Use::voidedDoc) addDoc("doc-1", BookDocStatus::voided, "acc");
    // Apart from the currency, the arguments repeat what the row already holds, so the currency is
    // all that can change.
    s().setup().updateAccount(c.to, false, "coins", "acc", "acc");
    EXPECT_EQ(s().accounts[0].currency, c.currency);
    // A refused change must leave the amount alone too, not just the currency.
    EXPECT_EQ(s().accounts[0].openingCents, c.opening);
  }
}

TEST_F(AccountsTest, ChangingOnlyTheHiddenFlagRecordsTheName) {
  addAccountRow("acc", AccountType::cash, "CNY");
  // These are the values the row was created with, so the call must leave no record.
  s().setup().updateAccount("CNY", false, "coins", "acc", "acc");
  EXPECT_TRUE(history().empty()) << "nothing changed";
  // The first call changes only the hidden flag and the second only the name, which gives the two
  // kinds of text checked below.
  s().setup().updateAccount("CNY", true, "coins", "acc", "acc");
  s().setup().updateAccount("CNY", true, "coins", "acc", "Purse");
  const std::vector<OpRecord> records = history();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "acc");
  EXPECT_EQ(records[1].text, "acc → Purse");
  EXPECT_TRUE(s().accounts[0].hidden);
  EXPECT_EQ(sync->calls.front(), "enqueue b1 account:acc");
}

// A blocked deletion must return false and also leave the row in place, so both are checked for
// each case.
TEST_F(AccountsTest, DeletingIsBlockedByUseButNotByAVoidedDocument) {
  struct Case {
    const char* name;
    BookDocStatus status;
    bool withEntry;
    bool deleted;
  };
  const Case cases[] = {
      {"pending document", BookDocStatus::pending, false, false},
      {"entry", BookDocStatus::voided, true, false},
      {"voided document only", BookDocStatus::voided, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s().transactions.clear();
    access().docs().clear();
    s().accounts.clear();
    addAccountRow("acc", AccountType::cash, "CNY");
    // Every case has a document. In the entry case it is voided, so the entry alone must be what
    // blocks the deletion.
    addDoc("doc-1", c.status, "acc");
    if (c.withEntry) addEntry("tx-1", TxType::expense, 5, {}, "acc");
    EXPECT_EQ(s().setup().deleteAccount("acc"), c.deleted);
    EXPECT_EQ(s().accounts.empty(), c.deleted);
  }
  // After the last case only a voided document was added, and it counts as no use.
  EXPECT_EQ(s().setup().accountDeletionUsage("acc"), (std::pair<int, int>{0, 0}));
}

TEST_F(AccountsTest, DeletingCascadesIntoGrantsGroupsAndShortcuts) {
  addAccountRow("acc", AccountType::cash, "CNY");
  addAccountRow("keep", AccountType::cash, "CNY");
  Person& owner = access().members()["b1"].front();
  // Each list names both accounts, to show that only the deleted id is taken out and the other one
  // stays.
  owner.grantedAccountIds = std::vector<std::string>{"acc", "keep"};
  PermissionGroup group;
  group.id = "pg-x";
  group.bookId = "b1";
  group.accountIds = {"acc", "keep"};
  access().groups().push_back(group);
  // The shortcut transfers from "keep" to "acc", so only its target may be emptied.
  access().shortcuts().push_back(ComposeShortcut{"sc-1", "b1", "Move", TxType::transfer, 100, std::nullopt,
                                                 std::string("keep"), std::string("acc"), "note"});
  // Cleared so that the list compared below holds only the calls of the deletion.
  sync->calls.clear();
  ASSERT_TRUE(s().setup().deleteAccount("acc"));
  EXPECT_EQ(s().members().membersOf("b1").front().grantedAccountIds, std::vector<std::string>{"keep"});
  // Found by id, so other groups in the list do not matter.
  const auto groupAfter = std::find_if(access().groups().begin(), access().groups().end(),
                                       [](const PermissionGroup& g) { return g.id == "pg-x"; });
  EXPECT_EQ(groupAfter->accountIds, std::vector<std::string>{"keep"});
  const ComposeShortcut& shortcut = access().shortcuts().front();
  EXPECT_EQ(shortcut.accountId, "keep");
  EXPECT_EQ(shortcut.toAccountId, std::nullopt);
  EXPECT_EQ(shortcut.note, "note") << "the shortcut stays";
  // The account's own waiting upload is withdrawn first. The header and the configuration are
  // queued afterwards and go out with one push.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"dequeue b1 account:acc", "drop gone b1", "enqueue b1 header",
                                                   "enqueue b1 acl", "push b1"}));
  // The name can still be looked up after the row is gone, while an account that still exists
  // gives none.
  EXPECT_EQ(s().setup().deletedAccountName("acc"), "acc");
  EXPECT_EQ(s().setup().deletedAccountName("keep"), std::nullopt);
}

TEST_F(AccountsTest, Titles) {
  // The spaces around this name must not show in the title. The second merchant's name is only
  // spaces and has to count as none.
  s().merchants.push_back(Merchant{"mer-1", "b1", " Acme ", "shop", 0});
  s().merchants.push_back(Merchant{"mer-2", "b1", "  ", "shop", 0});
  struct Case {
    AccountType type;
    const char* name;
    std::optional<std::string> merchantId;
    bool withCurrency;
    const char* title;
  };
  // The first title is put together from the trimmed merchant, a dot, the account name and the
  // currency in brackets. The last case names a merchant that does not exist and falls back to the
  // plain name.
  const Case cases[] = {
      {AccountType::receivable, "Deposit", "mer-1", true, "Acme·Deposit(USD)"},
      {AccountType::receivable, "Deposit", "mer-1", false, "Acme·Deposit"},
      {AccountType::cash, "Wallet", std::nullopt, true, "Wallet(USD)"},
      {AccountType::cash, "Wallet", "mer-1", true, "Wallet(USD)"},  // cash shows no merchant
      {AccountType::platform, "Shop", "mer-2", false, "Shop"},      // a blank merchant name
      {AccountType::liability, "Loan", "mer-gone", false, "Loan"},
  };
  for (const Case& c : cases) {
    // The account is never added to the list: the title depends only on the object passed in and
    // the known merchants.
    Account account;
    account.name = c.name;
    account.type = c.type;
    account.currency = "USD";
    account.merchantId = c.merchantId;
    EXPECT_EQ(s().setup().accountTitle(account, c.withCurrency), c.title);
  }
}

TEST_F(AccountsTest, NamesAndOrder) {
  Account& a = addAccountRow("p1", AccountType::platform, "CNY");
  a.merchantId = "mer-1";
  a.name = "Main";
  // Matches in spite of the spaces, as merchant and type are the same.
  EXPECT_TRUE(s().setup().hasAccountName(std::string("mer-1"), " Main ", AccountType::platform));
  // The last argument leaves out the account being edited, so it does not clash with its own name.
  EXPECT_FALSE(s().setup().hasAccountName(std::string("mer-1"), "Main", AccountType::platform, std::string("p1")));
  EXPECT_FALSE(s().setup().hasAccountName(std::nullopt, "Main", AccountType::cash));

  s().accounts.clear();
  // The ids a to e sort before "f" and go to b1, while x and y go to b2 and lie between them.
  for (const char* id : {"a", "x", "b", "c", "y", "d", "e"}) addAccountRow(id, AccountType::cash, "CNY", 0, std::string(id) < "f" ? "b1" : "b2");
  // Moving index 2 to 0 turns the b1 order into c, a, b, d, e. These fill the places b1 held
  // before, 0, 2, 3, 5 and 6, so x and y stay at 1 and 4.
  runToEnd(s().setup().reorderAccounts({"a", "b", "c", "d", "e"}, 2, 0));
  std::vector<std::string> order;
  for (const Account& each : s().accounts) order.push_back(each.id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "x", "a", "b", "y", "d", "e"}));
}

TEST_F(AccountsTest, MerchantGroupsMoveTogether) {
  // The two accounts of m1 are seeded apart, at places 0 and 4, with a cash account among the
  // platform ones.
  for (const auto& [id, merchant] : std::vector<std::pair<const char*, std::optional<std::string>>>{
           {"p1", "m1"}, {"cash", std::nullopt}, {"p2", std::nullopt}, {"p3", "m2"}, {"p4", "m1"}}) {
    Account& a = addAccountRow(id, std::string(id) == "cash" ? AccountType::cash : AccountType::platform, "CNY");
    a.merchantId = merchant;
  }
  // Moving m2 to the front gives the group order m2, m1, none, and so p3, p1, p4, p2. They fill
  // the platform places 0, 2, 3 and 4, and the cash account stays at 1.
  runToEnd(s().setup().reorderMerchantGroups(AccountType::platform, {std::string("m1"), std::nullopt, std::string("m2")}, 2, 0));
  std::vector<std::string> order;
  for (const Account& each : s().accounts) order.push_back(each.id);
  EXPECT_EQ(order, (std::vector<std::string>{"p3", "cash", "p1", "p4", "p2"}));
}

TEST_F(AccountsTest, ANonManagerChangesNothing) {
  addAccountRow("acc", AccountType::cash, "CNY");
  // The row is seeded before the right is lost. Each call below would change something for a
  // manager, so an unchanged list and an empty history show the refusal.
  becomeNonManager();
  s().setup().addAccount("CNY", std::nullopt, std::nullopt, "New", 0, AccountType::cash);
  s().setup().updateAccount("CNY", true, "coins", "acc", "Renamed");
  EXPECT_FALSE(s().setup().deleteAccount("acc"));
  ASSERT_EQ(s().accounts.size(), 1u);
  EXPECT_EQ(s().accounts[0].name, "acc");
  EXPECT_TRUE(history().empty());
}

TEST_F(AccountsTest, BalanceCountsEveryEntryOfTheBook) {
  addAccountRow("cash", AccountType::cash, "CNY", 1000);
  addAccountRow("card", AccountType::credit, "CNY", 0);
  addEntry("t1", TxType::expense, 300, {}, "cash");
  addEntry("t2", TxType::expense, 200, {}, "card");
  // Opening 1000 less the expense of 300 gives 700. The credit account starts at 0, and its
  // expense of 200 raises the debt to 200 instead of giving -200.
  EXPECT_EQ(s().setup().accountBalance(s().accounts[0]), 700);
  EXPECT_EQ(s().setup().accountBalance(s().accounts[1]), 200) << "debt counts positive";
}

}  // namespace
}  // namespace voma::tests
