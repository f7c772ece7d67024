// Two application states sharing one cloud book through the loopback server:
// what one device does reaches the other after their rounds.
#include <gtest/gtest.h>

#include "state/setup/book_setup.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// Checks that two devices sharing a cloud book end up with equal contents, whichever of them makes
// a change. Each test runs once per account key protocol, which the fixture hands to its own
// server and pair of devices. A change is made and flushed on one device, a round there sends it,
// and a round on the other takes it in, so the order of the rounds matters. The tests then look at
// single entries and compare digests of both states.
class TwoDevicesTest : public ::testing::TestWithParam<int> {
 protected:
  TwoDevicesTest() : two(GetParam()) {}

  // Releases any pinned time, so that it cannot carry over into the next test.
  void TearDown() override { Clock::pin(std::nullopt); }

  // Posts an expense with a note of its own on the device; answers its id.
  static std::string post(TestDevice& device, const std::string& bookId, std::int64_t cents, const std::string& note) {
    AppState& s = device.state();
    TxExtras extras;
    extras.note = note;
    EXPECT_EQ(s.ledger().addTx(s.accountsOf(bookId).front().id, cents, std::nullopt, Clock::now(), TxType::expense, extras),
              PostTxResult::posted);
    device.flush();
    // `addTx` answers a result and not an id, so the entry is found by its note. The first match
    // wins: a note used twice in a book would give the older entry's id if that stands first.
    for (const Tx& tx : s.transactions) {
      if (tx.bookId == bookId && tx.note == note) return tx.id;
    }
    return {};
  }

  // The pointer leads into the device's own transactions, so look the entry up again after a round
  // or an edit rather than keeping it.
  static const Tx* find(TestDevice& device, const std::string& txId) {
    for (const Tx& tx : device.state().transactions) {
      if (tx.id == txId) return &tx;
    }
    return nullptr;
  }

  TwoDevices two;
};

TEST_P(TwoDevicesTest, AnEntryPostedOnOneDeviceIsEditedAndDeletedOnTheOther) {
  const std::string bookId = two.sharedBook();
  // B was handed just the book's row when it joined; its accounts have to match A's after the
  // first pull.
  EXPECT_EQ(bookDigest(two.b.state(), bookId).accounts, bookDigest(two.a.state(), bookId).accounts);

  const std::string txId = post(two.a, bookId, 4200, "lunch");
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const Tx* onB = find(two.b, txId);
  ASSERT_NE(onB, nullptr);
  EXPECT_EQ(onB->amountCents, 4200);
  EXPECT_EQ(onB->note, "lunch");

  TxEdit edit;
  edit.id = txId;
  // Account, time and category are copied from the entry as B holds it, so the edit changes just
  // the amount and the note.
  edit.accountId = onB->accountId;
  edit.amountCents = 5100;
  edit.happenedAt = onB->happenedAt;
  edit.note = "lunch and coffee";
  edit.categoryId = onB->categoryId;
  ASSERT_TRUE(two.b.state().ledger().updateTx(edit));
  two.b.flush();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const Tx* onA = find(two.a, txId);
  ASSERT_NE(onA, nullptr);
  EXPECT_EQ(onA->amountCents, 5100);
  EXPECT_EQ(onA->note, "lunch and coffee");

  ASSERT_TRUE(two.a.state().ledger().deleteTx(txId));
  two.a.flush();
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  EXPECT_EQ(find(two.b, txId), nullptr);
  EXPECT_EQ(bookDigest(two.a.state(), bookId), bookDigest(two.b.state(), bookId));
  // The server's stored records, replayed with A's bucket keys, must agree too: the void removes
  // the entry that the earlier put brought in.
  EXPECT_EQ(serverTxs(two.server, two.a, bookId), bookDigest(two.a.state(), bookId).txs);
}

// A foreign-currency expense posted where no rate for its currency is known gets
// its base amount on the device that pulls it and knows one; that device sends
// the amount back, so both end up holding the same entry.
TEST_P(TwoDevicesTest, APulledForeignExpenseGetsItsBaseAmountFromTheRateOfTheDeviceThatPullsIt) {
  const std::string bookId = two.sharedBook();
  AppState& a = two.a.state();
  a.setup().addAccount("KPW", std::nullopt, std::nullopt, "Won", 0, AccountType::cash);
  std::string wonId;
  // The book's first account is in CNY, so the currency is enough to pick out the new one.
  for (const Account& account : a.accountsOf(bookId)) {
    if (account.currency == "KPW") wonId = account.id;
  }
  ASSERT_FALSE(wonId.empty());
  TxExtras extras;
  extras.note = "hotel";
  ASSERT_EQ(a.ledger().addTx(wonId, 1000000, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
  two.a.flush();
  std::string txId;
  for (const Tx& tx : a.transactions) {
    if (tx.note == "hotel") txId = tx.id;
  }
  ASSERT_FALSE(find(two.a, txId)->baseRate) << "no rate for won is built in";
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);

  // The rate is set before B pulls and on B alone, so a base amount seen on A later must have come
  // from B.
  two.b.state().setup().setManualFx("KPW", 0.008);
  two.b.flush();
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  const Tx* onB = find(two.b, txId);
  ASSERT_NE(onB, nullptr);
  ASSERT_TRUE(onB->baseRate);
  EXPECT_NEAR(*onB->baseRate, 0.008, 1e-12);
  // 1000000 × 0.008 = 8000, both in cents.
  EXPECT_EQ(onB->baseCents, 8000);
  EXPECT_EQ(onB->baseCurrency, "CNY");
  EXPECT_TRUE(onB->baseEstimatedAt) << "the amount is marked as estimated after the fact";

  // B's second round comes before A's, so that the amount worked out during the pull is on the
  // server when A asks.
  ASSERT_EQ(two.b.round(bookId).status, std::nullopt);
  ASSERT_EQ(two.a.round(bookId).status, std::nullopt);
  const Tx* onA = find(two.a, txId);
  ASSERT_NE(onA, nullptr);
  EXPECT_EQ(onA->baseCents, 8000);
  EXPECT_EQ(bookDigest(two.a.state(), bookId), bookDigest(two.b.state(), bookId));
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, TwoDevicesTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
