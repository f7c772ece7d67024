// A ledger list follows posted, edited and deleted entries without reading the
// whole book again, and builds itself again from the entries it kept for every
// other change; after every change it must show exactly what a list built afresh
// over the same book shows, in every grouping, search and account.
#include <QDebug>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "features/ledger/ledger_list_model.h"
#include "features/ledger/ledger_scope.h"
#include "features/ledger/tests/owned_book_model_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

using namespace std::chrono;
using Settings = std::function<void(LedgerListModel&)>;

// Helpers come in two kinds: post and edit go through the ledger, whose change log a list can
// follow, while stored reaches into the state's own records behind the ledger's back.
class LedgerFollowTest : public OwnedBookModelFixture<LedgerListModel> {
 protected:
  // The id is read from the last stored transaction, so this relies on a new entry being appended.
  std::string post(const std::string& account, std::int64_t cents, TimePoint at, const std::string& note = {}) {
    TxExtras extras;
    extras.note = note;
    EXPECT_EQ(state->ledger().addTx(account, cents, std::nullopt, at, TxType::expense, extras), PostTxResult::posted);
    return state->transactions.back().id;
  }
  // Returns a copy, which keeps its values when the stored entry is edited later. The id must
  // exist.
  Tx tx(const std::string& id) const { return *state->ledger().txById(id); }
  // The reference points into the state's vector, so a write through it is not noted by the ledger
  // and the caller has to notify listeners itself. Inserting or erasing a transaction may leave
  // the reference dangling.
  Tx& stored(const std::string& id) {
    return *std::find_if(state->transactions.begin(), state->transactions.end(),
                         [&](const Tx& tx) { return tx.id == id; });
  }
  // Starts from an edit that changes nothing, so the entry differs afterwards only in what the
  // callback sets.
  void edit(const std::string& id, const std::function<void(TxEdit&)>& change) {
    TxEdit next = unchangedEditOf(tx(id));
    change(next);
    EXPECT_TRUE(state->ledger().updateTx(next));
  }

  // Every role of every row, and the sums and counts above them.
  static QStringList shown(const LedgerListModel& list) {
    QStringList lines;
    lines << QStringLiteral("blocks %1, income %2, expense %3, balance %4, empty %5")
                 .arg(list.blockCount())
                 .arg(list.income())
                 .arg(list.expense())
                 .arg(list.balance())
                 .arg(list.scopeEmpty());
    const QList<int> roles = list.roleNames().keys();
    for (int row = 0; row < list.rowCount(); ++row) {
      QString line;
      QDebug out(&line);
      // Each role number is written before its value, so a failed comparison shows which role
      // differs.
      for (const int role : roles) out << role << list.data(list.index(row), role);
      lines << line;
    }
    return lines;
  }

  // A list built now with the same settings and the same blocks open.
  QStringList shownAfresh(const LedgerListModel& followed, const Settings& settings) {
    LedgerListModel fresh;
    // Settings are applied before the state is attached, so that the list has them when it first
    // sees the book.
    settings(fresh);
    fresh.setState(state.get());
    // The keys are gathered before any block is toggled, because toggling changes the rows being
    // walked.
    QStringList heads;
    for (int row = 0; row < fresh.rowCount(); ++row) {
      if (fresh.data(fresh.index(row), LedgerListModel::KindRole).toString() == "head") {
        heads << fresh.data(fresh.index(row), LedgerListModel::BlockKeyRole).toString();
      }
    }
    for (const QString& key : heads) {
      if (fresh.isOpen(key) != followed.isOpen(key)) fresh.toggleBlock(key);
    }
    QStringList lines = shown(fresh);
    fresh.setState(nullptr);
    return lines;
  }

  // Read once per test, so that every entry's time is an exact offset from the same instant.
  const TimePoint now = Clock::now();
};

TEST_F(LedgerFollowTest, AFollowedListShowsWhatAListBuiltAfreshShows) {
  // Entries over a few days and months; two of them share a time.
  std::vector<std::string> ids;
  // Entries lie 20 hours apart, from now back to 220 hours ago. Numbers 0, 3, 6 and 9 go to a-usd
  // and the rest to a-cny; odd ones are noted "latte" and even ones "bread", so the search and
  // account variants each see only a part.
  for (int i = 0; i < 12; ++i) {
    ids.push_back(post(i % 3 == 0 ? "a-usd" : "a-cny", 100 + i, now - hours(20 * i), i % 2 ? "latte" : "bread"));
  }
  const TimePoint shared = tx(ids[4]).happenedAt;
  ids.push_back(post("a-cny", 333, shared, "latte"));

  // Kept as functions so that the same settings can be replayed on each list built afresh for
  // comparison.
  const std::vector<std::pair<const char*, Settings>> variants{
      {"by month", [](LedgerListModel&) {}},
      {"by day", [](LedgerListModel& list) { list.useGrain(static_cast<int>(LedgerGrain::day)); }},
      {"by account", [](LedgerListModel& list) { list.useGroup(static_cast<int>(LedgerGroup::account)); }},
      {"searching",
       [](LedgerListModel& list) {
         list.setSearching(true);
         list.setSearchText("latte");
       }},
      {"one account", [](LedgerListModel& list) { list.setAccountId("a-cny"); }},
  };
  std::vector<std::unique_ptr<LedgerListModel>> lists;
  for (const auto& [_, settings] : variants) {
    lists.push_back(std::make_unique<LedgerListModel>());
    settings(*lists.back());
    lists.back()->setState(state.get());
    // Every block open, so that every row is compared.
    for (int row = lists.back()->rowCount() - 1; row >= 0; --row) {
      // Walking from the last row up keeps the rows that an opened block adds below its head from
      // shifting those still to be visited.
      const QString key = lists.back()->data(lists.back()->index(row), LedgerListModel::BlockKeyRole).toString();
      if (!lists.back()->isOpen(key)) lists.back()->toggleBlock(key);
    }
  }

  // Copied before any step runs, so that the undo step can restore it. The two moves take the
  // entry from 40 hours ago to 1030 (40 + 30 + 960), and the undo brings it back in one edit.
  const Tx beforeMove = tx(ids[2]);
  struct Step {
    const char* what;
    std::function<void()> apply;
    bool follows;  // the scope follows it rather than being built again
  };
  // The steps build on one another and their order matters. Ids 0 to 12 exist beforehand, so the
  // first post becomes ids[13], the one later deleted as the newest, and ids.back() in the last
  // delete is the entry posted 400 days back. Editing the note of ids[4] is followed although it
  // shares its time, as that time stays the same; moving ids[8] onto the time of ids[9] is not.
  const std::vector<Step> steps{
      {"a post, the newest", [&] { ids.push_back(post("a-cny", 900, now + minutes(1), "latte")); }, true},
      {"a post in an older month", [&] { ids.push_back(post("a-usd", 400, now - hours(24 * 70))); }, true},
      {"a post at the time of two others", [&] { ids.push_back(post("a-usd", 250, shared, "latte")); }, true},
      {"an edit of the note, out of the search", [&] { edit(ids[1], [](TxEdit& e) { e.note = "tea"; }); }, true},
      {"an edit of the note of an entry sharing its time", [&] { edit(ids[4], [](TxEdit& e) { e.note = "latte"; }); },
       true},
      {"an edit to another day", [&] { edit(ids[2], [](TxEdit& e) { e.happenedAt -= hours(30); }); }, true},
      {"an edit to another month", [&] { edit(ids[2], [](TxEdit& e) { e.happenedAt -= hours(24 * 40); }); }, true},
      {"an edit to another account", [&] { edit(ids[5], [](TxEdit& e) { e.accountId = "a-usd"; }); }, true},
      {"an edit of the amount and type", [&] {
         edit(ids[7], [](TxEdit& e) {
           e.amountCents = 7700;
           e.type = TxType::income;
         });
       }, true},
      {"an edit undone", [&] { ASSERT_TRUE(state->ledger().updateTx(unchangedEditOf(beforeMove))); }, true},
      {"an edit to the time of another entry",
       [&] { edit(ids[8], [&](TxEdit& e) { e.happenedAt = tx(ids[9]).happenedAt; }); }, false},
      {"a delete", [&] { ASSERT_TRUE(state->ledger().deleteTx(ids[3])); }, true},
      {"a delete of one of entries sharing a time", [&] { ASSERT_TRUE(state->ledger().deleteTx(ids[4])); }, true},
      {"a delete of the newest", [&] { ASSERT_TRUE(state->ledger().deleteTx(ids[13])); }, true},
      {"a post into an empty month", [&] { ids.push_back(post("a-cny", 10, now - hours(24 * 400), "latte")); }, true},
      {"a delete of a month's only entry", [&] { ASSERT_TRUE(state->ledger().deleteTx(ids.back())); }, true},
      // Changes the ledger does not note: the list is built again, taking over
      // the entries it kept that did not change.
      {"a rename of an account", [&] {
         state->accounts[1].name = "Travel card";
         state->notifyListeners();
       }, false},
      {"an entry's amount and note changed as a pull changes them", [&] {
         // This entry was noted "bread", so the new note brings it into the search without any
         // logged change.
         stored(ids[6]).baseCents += 5000;
         stored(ids[6]).note = "latte";
         state->notifyListeners();
       }, false},
      {"an entry moved between two others and one stored out of order, under one notice", [&] {
         // The entry moves from 180 hours ago to a minute before ids[0], ahead of ids[1] at 20
         // hours.
         stored(ids[9]).happenedAt = tx(ids[0]).happenedAt - minutes(1);
         Tx older = tx(ids[10]);
         older.id = "pulled-older";
         older.happenedAt = now - hours(24 * 95);
         // The copy is 95 days old yet goes to the front of the stored list, so a scope that
         // trusted stored order instead of times would misplace it.
         state->transactions.insert(state->transactions.begin(), older);
         state->notifyListeners();
       }, false},
  };

  // Stays the empty previous scope for fresh builds, which therefore take over no entries and can
  // serve as the reference.
  LedgerScope none;
  ScopeRoom room;
  LedgerScope scope = ledgerScope(*state, {}, none, room);
  for (const Step& step : steps) {
    // The mark and the count have to be taken before the step is applied, so that the log is asked
    // for this step's changes alone.
    const std::uint64_t mark = state->ledger().changeLog().notified();
    const std::size_t count = state->transactions.size();
    step.apply();
    const auto changes = state->ledger().changeLog().since(mark, count, state->transactions.size());
    LedgerScope gone;
    std::vector<ScopeStep> scopeSteps;
    // The log may give no list of changes, so that is tested before it is dereferenced; such a
    // step counts as not followed.
    const bool followed =
        changes && followTxChanges(scope, *changes, "b1", [](const Tx&) { return true; }, gone, scopeSteps);
    EXPECT_EQ(followed, step.follows) << step.what;
    // The old scope is passed as the previous one and then replaced by the result, so this path
    // also tests entries being taken over unchanged.
    if (!followed) scope = ledgerScope(*state, {}, scope, room);
    const LedgerScope fresh = ledgerScope(*state, {}, none, room);
    ASSERT_EQ(scope.size(), fresh.size()) << step.what;
    // Compared place by place, so a wrong order fails as well as wrong content. The size is
    // asserted first because the loop indexes both scopes.
    for (std::size_t i = 0; i < scope.size(); ++i) {
      const Tx& kept = *scope[i];
      EXPECT_TRUE(kept.sameContent(*fresh[i]) && kept.happenedAt == fresh[i]->happenedAt && kept.at == fresh[i]->at)
          << step.what << ", place " << i;
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      // The lists have been following on their own through the state's notices; the scope above is
      // a separate check of the functions beneath them.
      EXPECT_EQ(shown(*lists[v]), shownAfresh(*lists[v], variants[v].second)) << step.what << ", " << variants[v].first;
    }
  }
  for (auto& list : lists) list->setState(nullptr);
}

}  // namespace
}  // namespace voma::tests
