// The ledger list over a loaded book: which block opens by itself, what grouping
// and search do to the open blocks, the rows an account ledger shows, and that a
// change reaches the view as the rows it touched.
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

#include "features/ledger/ledger_list_model.h"
#include "features/ledger/tests/owned_book_model_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

using namespace std::chrono;

// Drives a LedgerListModel the way the app does: entries are posted through the state's ledger,
// and the model's rows, blocks and signals are then read back. No test refreshes the model by hand
// after a post, so each also relies on the model following the ledger by itself. Rows are
// addressed by entry id through rowOfTx, which gives -1 for an entry that is not listed, or by
// position through kindAt and blockAt.
class LedgerListModelTest : public OwnedBookModelFixture<LedgerListModel> {
 protected:
  std::string post(const std::string& account, std::int64_t cents, TimePoint at, TxType type = TxType::expense,
                   TxExtras extras = {}) {
    state->ledger().addTx(account, cents, std::nullopt, at, type, extras);
    // The new entry's id is read off the end of the list, so post needs addTx to append at once,
    // whatever the entry's time.
    return state->transactions.back().id;
  }
  QString kindAt(int row) const { return model.data(model.index(row), LedgerListModel::KindRole).toString(); }
  QString blockAt(int row) const { return model.data(model.index(row), LedgerListModel::BlockKeyRole).toString(); }

  // Taken once per test, so that offsets such as now - hours(2) are all measured from the same
  // instant.
  const TimePoint now = Clock::now();
};

TEST_F(LedgerListModelTest, TheFirstBlockOpensOnceTheBookHasAnEntry) {
  EXPECT_EQ(model.blockCount(), 0);
  EXPECT_TRUE(model.scopeEmpty());
  const std::string id = post("a-cny", 500, now);
  ASSERT_EQ(model.blockCount(), 1);
  EXPECT_GE(model.rowOfTx(QString::fromStdString(id)), 0) << "the block of the first entry opened by itself";
  // Seventy days is longer than any two neighbouring months together, so the entry can't share a
  // month with the first one. At least one whole month lies between them, yet only two blocks are
  // counted: a month without entries gets none.
  post("a-cny", 700, now - hours(24 * 70));
  EXPECT_EQ(model.blockCount(), 2);
  // A closed block shows only its head, so the last row of the list is the older block's head and
  // carries its key.
  EXPECT_FALSE(model.isOpen(blockAt(model.rowCount() - 1))) << "an older block stays closed";
}

TEST_F(LedgerListModelTest, GroupingOpensOnlyTheNewestBlockAndSearchKeepsWhatIsOpen) {
  TxExtras latte;
  latte.note = "latte";
  post("a-cny", 500, now - hours(24 * 70), TxType::expense, latte);
  const std::string recent = post("a-usd", 900, now);
  model.toggleBlock(blockAt(model.rowCount() - 1));  // the older month opens too
  model.useGroup(static_cast<int>(LedgerGroup::account));
  EXPECT_EQ(model.blockCount(), 2);
  EXPECT_EQ(kindAt(0), "head");
  EXPECT_EQ(blockAt(0), "account:a-usd") << "the block of the newest entry first";
  EXPECT_TRUE(model.isOpen("account:a-usd"));
  EXPECT_FALSE(model.isOpen("account:a-cny"));

  model.toggleBlock("account:a-cny");
  model.setSearching(true);
  // Capitals and a trailing space still match the note "latte". The a-usd entry has no note, so
  // its whole block drops out and one block remains.
  model.setSearchText("LATTE ");
  EXPECT_EQ(model.blockCount(), 1);
  EXPECT_EQ(model.rowOfTx(QString::fromStdString(recent)), -1);
  model.setSearchText("");
  EXPECT_TRUE(model.isOpen("account:a-usd") && model.isOpen("account:a-cny")) << "search leaves open blocks open";

  // Choosing a grain also switches the grouping back to time, and the keys opened under the
  // account grouping no longer count as open.
  model.useGrain(static_cast<int>(LedgerGrain::year));
  EXPECT_EQ(model.group(), static_cast<int>(LedgerGroup::time));
  EXPECT_FALSE(model.isOpen("account:a-usd"));
}

// A search after a change reuses the searched lines of unchanged entries; an edited
// entry and a renamed account must still be found by their new texts, never the old.
TEST_F(LedgerListModelTest, SearchAfterAChangeFindsEditedEntriesAndRenamedAccountsByTheirNewTexts) {
  TxExtras latte;
  latte.note = "latte";
  const std::string edited = post("a-cny", 500, now - hours(2), TxType::expense, latte);
  const std::string kept = post("a-usd", 900, now - hours(1), TxType::expense, latte);
  model.setSearching(true);
  model.setSearchText("latte");
  ASSERT_GE(model.rowOfTx(QString::fromStdString(edited)), 0);

  // Copied by value, because updateTx changes the entry in the state. The edit repeats the old
  // account, amount and time so that only the note differs.
  const Tx before = *std::find_if(state->transactions.begin(), state->transactions.end(),
                                  [&](const Tx& tx) { return tx.id == edited; });
  TxEdit edit;
  edit.id = edited;
  edit.accountId = before.accountId;
  edit.amountCents = before.amountCents;
  edit.happenedAt = before.happenedAt;
  edit.note = "mocha";
  ASSERT_TRUE(state->ledger().updateTx(edit));
  EXPECT_EQ(model.rowOfTx(QString::fromStdString(edited)), -1) << "the old note no longer finds it";
  EXPECT_GE(model.rowOfTx(QString::fromStdString(kept)), 0);
  model.setSearchText("mocha");
  EXPECT_GE(model.rowOfTx(QString::fromStdString(edited)), 0);

  // The name is written straight into the state, which tells the model nothing; the post that
  // follows is what makes it read the accounts again.
  state->accounts[1].name = "Travel card";
  post("a-cny", 100, now);  // any change renews the ledger
  model.setSearchText("travel latte");
  EXPECT_GE(model.rowOfTx(QString::fromStdString(kept)), 0) << "an unchanged entry is found by its account's new name";
}

TEST_F(LedgerListModelTest, AnAccountLedgerShowsItsOpeningRowOnlyUnsearched) {
  state->accounts[1].openingCents = 10000;
  model.setAccountId("a-usd");
  post("a-usd", 2500, now, TxType::income);
  post("a-cny", 100, now);
  ASSERT_TRUE(model.accountFound());
  EXPECT_EQ(model.income(), 2500);
  // 10000 opening plus 2500 income gives 12500; the 100 posted to a-cny stays out.
  EXPECT_EQ(model.balance(), 12500);
  const int last = model.rowCount() - 1;
  EXPECT_EQ(kindAt(last), "opening");
  // Row 0 is the block's head, row 1 its day and row 2 the entry; the opening row comes last.
  const QVariantMap tx = model.data(model.index(2), LedgerListModel::TxRole).toMap();
  EXPECT_EQ(tx.value("balance").toString(), "125.00") << "the running balance after it";
  // Turning the search on is enough to drop the opening row, even with no text entered.
  model.setSearching(true);
  EXPECT_NE(kindAt(model.rowCount() - 1), "opening");
}

TEST_F(LedgerListModelTest, AChangeReachesTheViewAsTheRowsItTouched) {
  for (int i = 0; i < 5; ++i) post("a-cny", 100 + i, now - hours(i));
  // The spies start after the five posts, so they record only the sixth. It can arrive as a single
  // row because its block is already open and its day already listed.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  post("a-cny", 999, now + minutes(1));
  ASSERT_EQ(inserted.size(), 1);
  // The arguments of rowsInserted are parent, first and last, so equal values at 1 and 2 mean one
  // row.
  EXPECT_EQ(inserted[0][1].toInt(), inserted[0][2].toInt()) << "one row came";
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(reset.size(), 0);
}

TEST_F(LedgerListModelTest, RevealingOpensTheBlockAndStopsTheSearchKeepingItsText) {
  const std::string old = post("a-cny", 500, now - hours(24 * 70));
  post("a-cny", 700, now);
  model.toggleBlock(blockAt(model.rowOfTx(QString::fromStdString(old))));  // opened as the first block; closed now
  ASSERT_EQ(model.rowOfTx(QString::fromStdString(old)), -1);
  model.setSearching(true);
  model.setSearchText("zzz");
  // The plan's wasOpen tells how the block stood before the call, while the checks below see the
  // state after it: block open, search off, entry marked as located.
  const QVariantMap plan = model.prepareReveal(QString::fromStdString(old));
  EXPECT_TRUE(plan.value("found").toBool());
  EXPECT_FALSE(plan.value("wasOpen").toBool());
  EXPECT_FALSE(model.searching());
  EXPECT_EQ(model.searchText(), "zzz") << "the text stays for when the search comes back";
  EXPECT_GE(model.rowOfTx(QString::fromStdString(old)), 0);
  EXPECT_EQ(model.locatedId(), QString::fromStdString(old));
  EXPECT_FALSE(model.prepareReveal("missing").value("found").toBool());
}

}  // namespace
}  // namespace voma::tests
