// The balance preview's arithmetic: balances from the stored entries, their worth
// in the base currency, and what a draft changes.
#include <gtest/gtest.h>

#include "domain/common/clock.h"
#include "features/compose/asset_preview.h"

namespace voma {
namespace {

// Every account made here belongs to book "b1", the book the tests build. The opening balance is
// in the currency's smallest unit.
Account account(const std::string& id, const std::string& currency, AccountType type = AccountType::cash,
                std::int64_t opening = 0) {
  Account a;
  a.id = id;
  a.bookId = "b1";
  a.currency = currency;
  a.type = type;
  a.openingCents = opening;
  return a;
}

// The currency is fixed to CNY, so this suits entries on CNY accounts only.
Tx expense(const std::string& id, const std::string& accountId, std::int64_t units) {
  Tx tx;
  tx.id = id;
  tx.bookId = "b1";
  tx.type = TxType::expense;
  tx.accountId = accountId;
  tx.amountCents = units;
  tx.currency = "CNY";
  return tx;
}

// Base CNY; 1 USD is 7 CNY; KPW has no rate.
AssetPreview::Quote quotes() {
  return [](const std::string& code) -> std::optional<double> {
    if (code == "USD") return 7.0;
    return std::nullopt;
  };
}

AssetDraft draftOf(TxType type, std::int64_t units, const std::string& from, std::optional<std::string> to = {}) {
  AssetDraft draft;
  draft.type = type;
  draft.amountUnits = units;
  draft.fromId = from;
  draft.toId = std::move(to);
  return draft;
}

TEST(AssetPreviewTest, BalancesAreValuedInTheBaseWithDebtsCountingAgainst) {
  AssetPreview preview;
  const std::vector<Account> accounts{account("cash", "CNY", AccountType::cash, 1'254'550),
                                      account("card", "CNY", AccountType::credit),
                                      account("usd", "USD", AccountType::cash, 10000)};
  std::vector<Tx> entries{expense("t1", "card", 5000), expense("t2", "cash", 0)};
  // It names the same "cash" account but sits in another book. If the book were not checked, the
  // total would be 9900 lower.
  Tx foreign = expense("t3", "cash", 9900);
  foreign.bookId = "b2";
  entries.push_back(foreign);
  preview.build("b1", accounts, entries, std::nullopt, "CNY", quotes());
  EXPECT_EQ(preview.balanceOf("card"), 5000) << "a card's balance is what is owed";
  // The card's 5000 is a debt and is subtracted, and 10000 US cents at a rate of 7 add 70000,
  // which makes 1,319,550.
  EXPECT_EQ(preview.total(), 1'254'550 - 5000 + 70000) << "other books do not count";

  EXPECT_EQ(preview.draftChange(draftOf(TxType::expense, 20000, "cash")), -20000);
  EXPECT_EQ(preview.draftChange(draftOf(TxType::expense, 20000, "card")), -20000) << "the debt grows";
  EXPECT_EQ(preview.draftChange(draftOf(TxType::income, 20000, "usd")), 20000 * 7);
  // Paying the card takes 20000 from the cash and the same from the debt, so the worth stays
  // equal. A transfer from an account to itself changes nothing either.
  EXPECT_EQ(preview.draftChange(draftOf(TxType::transfer, 20000, "cash", "card")), 0);
  EXPECT_EQ(preview.draftChange(draftOf(TxType::transfer, 20000, "cash", "cash")), 0);
  EXPECT_EQ(preview.draftChange(std::nullopt), 0);
}

TEST(AssetPreviewTest, FeesOfANewTransferAndPairsBetweenCurrencies) {
  AssetPreview preview;
  preview.build("b1", {account("a", "CNY"), account("b", "CNY"), account("usd", "USD")}, {}, std::nullopt, "CNY",
                quotes());
  AssetDraft transfer = draftOf(TxType::transfer, 10000, "a", "b");
  transfer.newTransferFees = true;
  // The 10000 leaves one account and arrives in the other, so only the fee of 200 is lost.
  transfer.feeOutUnits = 200;
  EXPECT_EQ(preview.draftChange(transfer), -200);

  AssetDraft cross = draftOf(TxType::transfer, 100000, "a", "usd");
  // -1 stands for an incoming amount not yet entered. Without that case the preview would show the
  // outgoing 100000 as a loss.
  cross.incomingUnits = -1;
  EXPECT_EQ(preview.draftChange(cross), 0) << "an empty incoming amount shows no change";
  cross.incomingUnits = 14000;
  // 14000 US cents are worth 98000 in the base, against 100000 sent, so the change is -2000.
  EXPECT_EQ(preview.draftChange(cross), 14000 * 7 - 100000);
}

TEST(AssetPreviewTest, AnEditShowsOnlyItsDifference) {
  AssetPreview preview;
  // "t1" is named as the entry being edited, so its stored 5000 is set against the draft: 8000
  // gives -3000, and an unchanged 5000 gives 0.
  preview.build("b1", {account("cash", "CNY", AccountType::cash, 100000)}, {expense("t1", "cash", 5000)},
                std::string("t1"), "CNY", quotes());
  EXPECT_EQ(preview.draftChange(draftOf(TxType::expense, 8000, "cash")), -3000);
  EXPECT_EQ(preview.draftChange(draftOf(TxType::expense, 5000, "cash")), 0);
}

TEST(AssetPreviewTest, AnAccountWithoutARateLeavesNoTotal) {
  AssetPreview preview;
  preview.build("b1", {account("cash", "CNY"), account("won", "KPW", AccountType::cash, 100)}, {}, std::nullopt,
                "CNY", quotes());
  // One account that cannot be valued withholds the whole total; a sum without it would look
  // complete.
  EXPECT_EQ(preview.total(), std::nullopt);
  EXPECT_FALSE(preview.needsBuild("b1", std::nullopt));
  // A build holds for one book and one edited entry, so naming a different entry asks for a new
  // one, as does invalidate() below.
  EXPECT_TRUE(preview.needsBuild("b1", std::string("t1"))) << "built before the edited entry was known";
  preview.invalidate();
  EXPECT_TRUE(preview.needsBuild("b1", std::nullopt));
  EXPECT_TRUE(AssetPreview().needsBuild("b1", std::nullopt));
}

}  // namespace
}  // namespace voma
