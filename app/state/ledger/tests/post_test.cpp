// Posting entries: the decision of addTx check by check, the amounts it books,
// and what its background commit leaves in the vault and the outbox.
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/sync/tests/stored_outbox.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

const TimePoint kWhen = Clock::fromMillis(1'700'000'000'000);

class PostTest : public LedgerFixture {};

// An empty account list means every account. The approve flags make the member's own entries wait
// for approval; they do not let the member approve. Income rights are left at their default, which
// EntryQuestions relies on.
PermissionGroupChanges rights(bool add, bool approve, std::vector<std::string> accounts = {}) {
  PermissionGroupChanges c;
  c.allAccounts = accounts.empty();
  c.accountIds = accounts;
  c.addExpense = add;
  c.addTransfer = add;
  c.approveExpense = approve;
  c.approveTransfer = approve;
  c.viewTxs = TxScope::all;
  return c;
}

TEST_F(PostTest, EachCheckDecidesInItsTurn) {
  // setup runs for each row after the shared state is reset, so a row describes only how it
  // differs from a fresh book with default features.
  struct Row {
    const char* what;
    std::function<void()> setup;
    TxType type;
    std::string account;
    std::optional<std::string> to;
    std::int64_t amount;
    PostTxResult result;
  };
  auto owner = [this] { asOwner(); };
  const Row rows[] = {
      {"an amount of zero is posted", owner, TxType::expense, "a-cny", {}, 0, PostTxResult::posted},
      {"a negative amount is denied", owner, TxType::expense, "a-cny", {}, -1, PostTxResult::denied},
      {"an account of no book is denied", owner, TxType::expense, "a-none", {}, 100, PostTxResult::denied},
      {"the type's feature is off",
       [this] {
         // The role is set first and the feature switched off after it, so the denial is due to
         // the feature and not to missing rights.
         asOwner();
         access().features()["b1"].expense = false;
       },
       TxType::expense, "a-cny", {}, 100, PostTxResult::denied},
      {"a transfer to no account", owner, TxType::transfer, "a-cny", "a-none", 100, PostTxResult::denied},
      {"a transfer to itself", owner, TxType::transfer, "a-cny", "a-cny", 100, PostTxResult::denied},
      {"a member without the add right", [this] { asMember(rights(false, false)); }, TxType::expense,
       "a-cny", {}, 100, PostTxResult::denied},
      {"a member whose rights miss the account", [this] { asMember(rights(true, false, {"a-usd"})); },
       TxType::expense, "a-cny", {}, 100, PostTxResult::denied},
      {"a member whose rights miss the to-account", [this] { asMember(rights(true, false, {"a-cny"})); },
       TxType::transfer, "a-cny", "a-usd", 100, PostTxResult::denied},
      {"a member with the add right posts", [this] { asMember(rights(true, false)); }, TxType::expense,
       "a-cny", {}, 100, PostTxResult::posted},
      {"a member whose entries need approval", [this] { asMember(rights(true, true)); },
       TxType::expense, "a-cny", {}, 100, PostTxResult::pending},
      {"a negative amount on the approval route", [this] { asMember(rights(true, true)); },
       TxType::expense, "a-cny", {}, -5, PostTxResult::denied},
      {"a BTC account on an approval route", [this] { asMember(rights(true, true)); },
       TxType::transfer, "a-btc", "a-cny", 100, PostTxResult::denied},
      {"the owner is never pending", [this] {
         // asMember puts the member and the approval rights in place, then only the role is
         // raised. The same rights gave pending two rows of this table earlier for a plain member,
         // so the role alone makes the difference.
         asMember(rights(true, true));
         access().members()["b1"][0].role = MemberRole::owner;
       },
       TxType::expense, "a-cny", {}, 100, PostTxResult::posted},
  };
  // The book may be opened after the table is built, because the setups capture only the fixture
  // and do not run until the loop.
  AppState& s = withBook();
  for (const Row& row : rows) {
    // Clears what the row before left behind. Without it the counts below would add up, and the
    // row that switches expenses off would deny the later expense rows as well. The member is not
    // cleared, since each setup sets the role itself.
    s.transactions.clear();
    access().docs().clear();
    access().groups().clear();
    access().features()["b1"] = BookFeatures{};
    row.setup();
    TxExtras extras;
    extras.toAccountId = row.to;
    const PostTxResult result = s.ledger().addTx(row.account, row.amount, std::nullopt, kWhen, row.type, extras);
    EXPECT_EQ(result, row.result) << row.what;
    // The three results leave different traces: posted gives one entry and no document, pending
    // one document and no entry, denied neither.
    EXPECT_EQ(s.transactions.size(), result == PostTxResult::posted ? 1u : 0u) << row.what;
    EXPECT_EQ(access().docs().size(), result == PostTxResult::pending ? 1u : 0u) << row.what;
  }
}

// A pending transfer creates no entry, so the document is what holds the incoming amount, both
// fees and their category meanwhile.
TEST_F(PostTest, ATransferNeedingApprovalCarriesItsFeesOnTheDocument) {
  AppState& s = withBook();
  asMember(rights(true, true));
  TxExtras extras;
  extras.toAccountId = "a-usd";
  extras.toAmountCents = 140;
  extras.feeOutCents = 12;
  extras.feeInCents = 3;
  extras.feeCategoryId = "c-fee";
  extras.note = "rent";
  ASSERT_EQ(s.ledger().addTx("a-cny", 1000, std::nullopt, kWhen, TxType::transfer, extras), PostTxResult::pending);
  // Stops the test before docs()[0] is read from an empty list.
  ASSERT_EQ(access().docs().size(), 1u);
  const BookDoc& doc = access().docs()[0];
  EXPECT_EQ(doc.kind, BookDocKind::transfer);
  EXPECT_EQ(doc.status, BookDocStatus::pending);
  EXPECT_EQ(doc.amountCents, 1000);
  EXPECT_EQ(doc.fromAccountId, "a-cny");
  EXPECT_EQ(doc.toAccountId, "a-usd");
  EXPECT_EQ(doc.toAmountCents, 140);
  EXPECT_EQ(doc.feeOutCents, 12);
  EXPECT_EQ(doc.feeInCents, 3);
  EXPECT_EQ(doc.feeCategoryId, "c-fee");
  // The note of the entry becomes the reason of the document.
  EXPECT_EQ(doc.reason, "rent");
  EXPECT_EQ(doc.applicantId, s.device.deviceId);
  ASSERT_EQ(doc.events.size(), 1u);
  EXPECT_EQ(doc.events[0].action, "submit");
  EXPECT_FALSE(doc.steps.empty());
  EXPECT_TRUE(s.transactions.empty());
}

TEST_F(PostTest, AmountsInTheBaseCurrency) {
  struct Row {
    const char* what;
    TxType type;
    std::string account;
    std::optional<std::string> to;
    std::int64_t amount;
    std::optional<std::int64_t> typedIncoming;
    std::int64_t baseCents;
    std::optional<double> baseRate;
    std::optional<std::int64_t> toAmount;
  };
  // Amounts are in the smallest unit of their currency. 1,000,000 of 100,000,000 units is 0.01
  // BTC, and at 500 that is 5.00 CNY, or 500 cents. 1000 US cents at 7 make 7000. Without a rate
  // 1234 is taken over unchanged, and a typed 6900 wins over the converted 7000.
  const Row rows[] = {
      {"base currency at rate 1", TxType::expense, "a-cny", {}, 1234, {}, 1234, 1.0, {}},
      {"0.01 BTC at a quote of 500", TxType::expense, "a-btc", {}, 1'000'000, {}, 500, 500.0, {}},
      {"USD at a quote of 7", TxType::income, "a-usd", {}, 1000, {}, 7000, 7.0, {}},
      {"no rate known: the amount, no booked rate", TxType::expense, "a-kpw", {}, 1234, {}, 1234, {}, {}},
      {"USD into CNY untyped: converted base, no incoming", TxType::transfer, "a-usd", "a-cny", 1000, {}, 7000, {}, {}},
      {"typed incoming into the base account is the base amount", TxType::transfer, "a-usd", "a-cny", 1000, 6900,
       6900, {}, 6900},
      {"BTC into CNY: the incoming amount is converted", TxType::transfer, "a-btc", "a-cny", 1'000'000, {}, 500, {},
       500},
  };
  AppState& s = withBook();
  for (const Row& row : rows) {
    s.transactions.clear();
    TxExtras extras;
    extras.toAccountId = row.to;
    extras.toAmountCents = row.typedIncoming;
    // No role is set here: in the local book withBook() opens, entries post without one.
    ASSERT_EQ(s.ledger().addTx(row.account, row.amount, std::nullopt, kWhen, row.type, extras), PostTxResult::posted)
        << row.what;
    const Tx& tx = s.transactions.back();
    EXPECT_EQ(tx.baseCents, row.baseCents) << row.what;
    // An ASSERT, so that the rate is read below only when both sides have one.
    ASSERT_EQ(tx.baseRate.has_value(), row.baseRate.has_value()) << row.what;
    if (row.baseRate) {
      EXPECT_NEAR(*tx.baseRate, *row.baseRate, 1e-9) << row.what;
    }
    // A transfer books neither a rate nor a base currency. Other entries name CNY even when no
    // rate was known, as in the KPW row.
    EXPECT_EQ(tx.baseCurrency, row.type == TxType::transfer ? std::nullopt : std::optional<std::string>("CNY"))
        << row.what;
    // Without a typed amount, BTC into CNY stores the converted 500, while USD into CNY stores no
    // incoming amount at all and has its value only in baseCents.
    EXPECT_EQ(tx.toAmountCents, row.toAmount) << row.what;
  }
}

TEST_F(PostTest, ThePostedEntryAndItsChangeRecord) {
  AppState& s = withBook();
  TxExtras extras;
  extras.note = "coffee";
  extras.files = {TxFile{"f-9", "r.jpg", 10, "image/jpeg"}};
  ASSERT_EQ(s.ledger().addTx("a-btc", 2500, "c-1", kWhen, TxType::expense, extras), PostTxResult::posted);
  // A copy and not a reference: the second addTx below grows the list, which could leave a
  // reference dangling before tx.id is compared at the end.
  const Tx tx = s.transactions.back();
  EXPECT_TRUE(tx.id.starts_with("tx-"));
  EXPECT_EQ(tx.bookId, "b1");
  EXPECT_EQ(tx.currency, "BTC");
  EXPECT_EQ(tx.memberId, s.device.deviceId);
  EXPECT_EQ(tx.categoryId, "c-1");
  EXPECT_EQ(tx.note, "coffee");
  EXPECT_GT(tx.at, 0);
  ASSERT_EQ(tx.records.size(), 1u);
  const OpRecord& record = tx.records[0];
  EXPECT_EQ(record.action, "add");
  EXPECT_EQ(record.scope, "tx");
  EXPECT_EQ(record.txType, "expense");
  // The record holds the amount in the account's own units, here 2500 hundred-millionths of a BTC,
  // which is why the currency has to be kept beside it.
  EXPECT_EQ(record.toCents, 2500);
  EXPECT_EQ(record.toCurrency, "BTC") << "kept for a currency with eight decimals";
  EXPECT_EQ(record.subjectId, tx.id);
  EXPECT_TRUE(record.id.starts_with("rec-"));

  ASSERT_EQ(s.ledger().addTx("a-cny", 100, std::nullopt, kWhen, TxType::expense), PostTxResult::posted);
  EXPECT_FALSE(s.transactions.back().records[0].toCurrency) << "left out for two decimals";
  EXPECT_NE(s.transactions.back().id, tx.id);
}

TEST_F(PostTest, ALocalBookWritesTheRowAndQueuesNothing) {
  AppState& s = withBook();
  ASSERT_EQ(s.ledger().addTx("a-cny", 100, std::nullopt, kWhen, TxType::expense), PostTxResult::posted);
  const std::string id = s.transactions.back().id;
  // addTx returns once the entry is in memory. The row is written by the background commit, so the
  // vault is read only after the flush.
  flush();
  ASSERT_TRUE(row(id));
  EXPECT_EQ((*row(id))["amountCents"], 100);
  EXPECT_TRUE(outbox->outbox().queueOf("b1").empty());
}

TEST_F(PostTest, ACloudBookQueuesTheEntryAndItsFilesAndStoresTheOutbox) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  TxExtras extras;
  extras.files = {TxFile{"f-1", "a.pdf", 5, "application/pdf"}};
  ASSERT_EQ(s.ledger().addTx("a-usd", 100, std::nullopt, kWhen, TxType::expense, extras), PostTxResult::posted);
  const std::string id = s.transactions.back().id;
  flush();
  EXPECT_TRUE(row(id));
  // The queue names the entry by kind and id. In the stored form each key is preceded by its book
  // id and a tab.
  EXPECT_EQ(outbox->outbox().queueOf("b1"), std::vector<std::string>{"tx:" + id});
  // The upload carries the account of the entry as its bucket, so the file is filed under a-usd
  // and not just under the book.
  EXPECT_EQ(outbox->outbox().ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-usd"}}));
  // Read back from the preferences and not from the outbox object, which shows that the queue and
  // the uploads were really saved.
  const Json stored = storedOutbox(*prefs());
  EXPECT_EQ(stored["queue"], Json::array({"b1\ttx:" + id}));
  EXPECT_EQ(stored["ups"][0]["bucketId"], "a-usd");
}

TEST_F(PostTest, AFailedWriteIsKeptReportedAndWrittenAtTheNextFlush) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  QStringList notices;
  QObject::connect(&s, &AppState::writeFailed, &s, [&](const QString& what, const QString&) { notices << what; });
  // Both steps are needed for the failure: with the key still cached, the commit would have no
  // need of the failing secrets.
  access().bmkCache().clear();
  secrets->setFailing(true);
  // The result is still posted, because the decision is made before the background write is known
  // to have failed.
  ASSERT_EQ(s.ledger().addTx("a-cny", 100, std::nullopt, kWhen, TxType::expense), PostTxResult::posted);
  const std::string id = s.transactions.back().id;
  // Waits until the writes have settled, whether they succeeded or not, so that the notice and the
  // empty queue can be checked.
  runToEnd(s.flushPendingWrites().settled());
  EXPECT_FALSE(notices.isEmpty()) << "the shell hears of the failed write";
  EXPECT_TRUE(s.ledger().txById(id)) << "the entry stays in memory";
  EXPECT_TRUE(outbox->outbox().queueOf("b1").empty()) << "nothing is queued for an entry that is not stored";

  // The entry is not posted again. The flush alone has to take up the kept write and then queue
  // it, in that order.
  secrets->setFailing(false);
  flush();
  EXPECT_TRUE(row(id)) << "the next flush wrote it";
  EXPECT_EQ(outbox->outbox().queueOf("b1"), std::vector<std::string>{"tx:" + id}) << "and finished its commit";
}

TEST_F(PostTest, EntryQuestions) {
  AppState& s = withBook();
  // Asked before any member is set up, when this local book allows composing and asks for no
  // approval.
  EXPECT_TRUE(s.ledger().canCompose(TxType::income));
  EXPECT_FALSE(s.ledger().txNeedsApproval(TxType::expense));
  asMember(rights(true, true));
  EXPECT_FALSE(s.ledger().canCompose(TxType::income)) << "no add right for incomes";
  EXPECT_TRUE(s.ledger().canCompose(TxType::expense));
  EXPECT_TRUE(s.ledger().txNeedsApproval(TxType::transfer));
  // The BTC account is on the receiving side here, so both ends of a transfer count. With USD in
  // its place the approval route is open.
  EXPECT_TRUE(s.ledger().approvalBlockedByCrypto(TxType::transfer, "a-cny", "a-btc"));
  EXPECT_FALSE(s.ledger().approvalBlockedByCrypto(TxType::transfer, "a-cny", "a-usd"));
  EXPECT_FALSE(s.ledger().approvalBlockedByCrypto(TxType::income, "a-btc", std::nullopt)) << "incomes need no approval";
}

TEST_F(PostTest, EntriesAMemberCannotSeeStillCount) {
  AppState& s = withBook();
  // The amounts 1 and 2 tell the entries apart, and the times of one and two seconds fix their
  // order: the one posted last is also the newest.
  ASSERT_EQ(s.ledger().addTx("a-cny", 1, std::nullopt, Clock::fromMillis(1000), TxType::expense), PostTxResult::posted);
  ASSERT_EQ(s.ledger().addTx("a-cny", 2, std::nullopt, Clock::fromMillis(2000), TxType::expense), PostTxResult::posted);
  ASSERT_EQ(s.ledger().bookTx("b1").size(), 2u);
  EXPECT_EQ(s.ledger().bookTx("b1")[0].amountCents, 2) << "newest first";
  EXPECT_TRUE(s.ledger().txById(s.transactions[0].id));
  EXPECT_FALSE(s.ledger().txById("tx-none"));
  // This local variable hides the rights() helper for the rest of the test. It is filled by hand
  // because the helper always grants a view of all entries.
  PermissionGroupChanges rights;
  rights.allAccounts = true;
  rights.viewTxs = TxScope::none;
  asMember(rights);
  // bookTx leaves out what the member may not view, while bookHasEntries still counts it. An empty
  // list from bookTx therefore does not mean an empty book.
  EXPECT_TRUE(s.ledger().bookTx("b1").empty());
  EXPECT_TRUE(s.catalog().bookHasEntries("b1"));
  EXPECT_FALSE(s.catalog().bookHasEntries("b2"));
}

}  // namespace
}  // namespace voma::tests
