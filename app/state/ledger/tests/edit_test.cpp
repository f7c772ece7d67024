// Editing and deleting entries, and the rate backfill.
#include <QElapsedTimer>

#include "state/identifiers.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Tests how posted entries are edited, deleted and given a missing rate. Each test sets up a book
// through the fixture and posts entries, mostly with post(), then changes them through the ledger
// and reads them back by id. Changes show in memory at once, while vault rows, outbox keys and
// uploads follow in the background, so tests wait with flush() or settle() before looking at
// those. The expected amounts rest on the fixture's quotes, where 1 USD is 7 CNY and 1 EUR is 14
// CNY. The fixed time lets a test spell out the exact change text.
const TimePoint kWhen = Clock::fromMillis(1'700'000'000'000);

class EditTest : public LedgerFixture {
 protected:
  // Posts and waits for its commit; the posted entry.
  Tx post(const std::string& accountId, std::int64_t amount, TxType type = TxType::expense, TxExtras extras = {},
          std::optional<std::string> categoryId = std::nullopt) {
    // EXPECT does not stop the helper: if posting is refused, the returned entry is whichever is
    // last, so read this failure before any that follow it.
    EXPECT_EQ(state->ledger().addTx(accountId, amount, categoryId, kWhen, type, extras), PostTxResult::posted);
    flush();
    // postTx appends, so the new entry is the last one.
    return state->transactions.back();
  }

  // Units of the currency for one US dollar: CNY at 8.0 makes 1 USD worth 8 CNY. Entries already
  // posted keep the rate they were booked with.
  void setRate(const std::string& code, double perUsd) { access().fx()["b1"].manualPerUsd[code] = perUsd; }
};

TEST_F(EditTest, SavingWithoutAChangeWritesNothing) {
  AppState& s = withBook();
  const Tx tx = post("a-usd", 1000);
  // Read after post() has flushed, so the rows written by posting itself are not counted against
  // the save.
  const std::int64_t rev = access().revLedger()["b1"];
  int notices = 0;
  // Connected after posting, so that only a notice caused by the save would raise the count.
  QObject::connect(&s, &AppState::changed, &s, [&] { ++notices; });
  EXPECT_TRUE(s.ledger().updateTx(unchangedEditOf(tx)));
  flush();
  const Tx after = *s.ledger().txById(tx.id);
  EXPECT_EQ(after.at, tx.at) << "the sync stamp stays";
  EXPECT_EQ(after.records.size(), 1u);
  EXPECT_EQ(access().revLedger()["b1"], rev) << "no row written";
  EXPECT_EQ(notices, 0);
}

// The amount changes here as well as the note. What keeps the booked rate is that the account, and
// with it the currency, stays the same.
TEST_F(EditTest, ANoteOnlyEditKeepsTheBookedRate) {
  AppState& s = withBook();
  const Tx tx = post("a-usd", 1000);
  // USD 10.00 at 7 is CNY 70.00, so 1000 becomes 7000.
  EXPECT_EQ(tx.baseCents, 7000);
  setRate("CNY", 8.0);  // today's rate moved on
  TxEdit edit = unchangedEditOf(tx);
  edit.note = "lunch\nwith team";
  edit.amountCents = 2000;
  ASSERT_TRUE(s.ledger().updateTx(edit));
  const Tx after = *s.ledger().txById(tx.id);
  // Today's quote would have given 2000 x 8 = 16000.
  EXPECT_EQ(after.baseCents, 14000) << "2000 at the booked 7, not today's 8";
  EXPECT_EQ(after.baseRate, 7.0);
  ASSERT_EQ(after.records.size(), 2u);
  const OpRecord& record = after.records[1];
  EXPECT_EQ(record.action, "edit");
  EXPECT_EQ(record.txType, "expense");
  EXPECT_EQ(record.fromCents, 1000);
  EXPECT_EQ(record.toCents, 2000);
  // The old note was empty, so nothing stands before the arrow. The line break turns into a space
  // in the record, because the change text uses line breaks between fields; the stored note keeps
  // its own.
  EXPECT_EQ(record.text, "note:→lunch with team");
  EXPECT_GT(after.at, 0);
  flush();
  EXPECT_EQ((*row(tx.id))["note"], "lunch\nwith team");
}

// Edits and deletions keep the ids minting lifts over current without reading every
// entry again: an entry deleted anywhere in the list, or one edited to carry a new
// attachment, never lets a later id fall on a number already in memory.
TEST_F(EditTest, MintingStaysAboveEveryIdAfterEditsAndDeletions) {
  struct Case {
    const char* what;
    int deleted;  // index among the three posted entries, or -1
    bool appendAfter;
  };
  const Case cases[] = {
      {"the first entry deleted", 0, true},
      {"a middle entry deleted", 1, true},
      {"the last entry deleted", 2, true},
      {"the last entry deleted, nothing appended", 2, false},
      {"an entry edited to carry a file", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppState& s = withBook();
    std::vector<Tx> posted;
    for (int i = 0; i < 3; ++i) posted.push_back(post("a-cny", 100 + i));
    // The number the next id must exceed on account of what the case adds. It stays 0 when nothing
    // is added, and then the loop over the ids in memory does the checking.
    std::int64_t highest = 0;
    if (c.deleted >= 0) {
      ASSERT_TRUE(s.ledger().deleteTx(posted[c.deleted].id));
    } else {
      TxEdit edit = unchangedEditOf(posted[1]);
      // The number belongs to a file id, yet a later entry id has to lie above it: ids with
      // different prefixes are compared by number alone.
      edit.files = {TxFile::fromJson(Json{{"id", "f-7000"}, {"name", "r.png"}})};
      ASSERT_TRUE(s.ledger().updateTx(edit));
      highest = 7000;
    }
    if (c.appendAfter) {
      // Entries that come from elsewhere, after the change.
      Tx pulled = posted[0];
      pulled.id = "tx-9000";
      // Placed straight into the list, past addTx and nextId, so minting has to notice the number
      // 9000 by itself.
      s.transactions.push_back(pulled);
      highest = 9000;
    }
    flush();
    // Record ids are collected too, since they carry numbers that a new entry id could collide
    // with.
    std::set<std::string> ids;
    for (const Tx& tx : s.transactions) {
      ids.insert(tx.id);
      for (const OpRecord& record : tx.records) ids.insert(record.id);
    }
    const std::string next = s.nextId("tx");
    EXPECT_FALSE(ids.contains(next)) << next;
    EXPECT_GT(*idNumber(next), highest) << next;
    for (const std::string& id : ids) {
      // An id without a number is passed over, as there is nothing to compare.
      if (const auto number = idNumber(id)) EXPECT_GT(*idNumber(next), *number) << id;
    }
  }
}

// The booked rate of 7 belonged to the dollar account. With the account the currency changes, so
// keeping that rate would give 7000 instead of 1000 x 14 = 14000.
TEST_F(EditTest, AnotherAccountTakesTodaysQuote) {
  AppState& s = withBook();
  const Tx tx = post("a-usd", 1000);
  TxEdit edit = unchangedEditOf(tx);
  edit.accountId = "a-eur";
  ASSERT_TRUE(s.ledger().updateTx(edit));
  const Tx after = *s.ledger().txById(tx.id);
  EXPECT_EQ(after.currency, "EUR");
  EXPECT_EQ(after.baseCents, 14000) << "EUR 10 at 14 CNY";
  EXPECT_EQ(after.baseRate, 14.0);
  EXPECT_EQ(after.records.back().text, "account:a-usd→a-eur");
}

TEST_F(EditTest, TheChangeTextListsFieldsInItsOrder) {
  AppState& s = withBook();
  // The category must be in the list, because the change text shows its name, "Food", while
  // accounts appear by id.
  s.categories = {Category::fromJson(Json{{"id", "c-food"}, {"bookId", "b1"}, {"name", "Food"}})};
  TxExtras extras;
  extras.note = "old";
  const Tx tx = post("a-cny", 500, TxType::expense, extras, "c-food");
  TxEdit edit = unchangedEditOf(tx);
  edit.type = TxType::transfer;
  edit.note = "new";
  edit.accountId = "a-usd";
  edit.toAccountId = "a-eur";
  // The incoming field counts as left empty, so no incoming amount is expected on the edited
  // entry.
  edit.noIncoming = true;
  // Five milliseconds are enough to count as a change of time, which the record gives in full
  // milliseconds.
  edit.happenedAt = kWhen + std::chrono::milliseconds(5);
  ASSERT_TRUE(s.ledger().updateTx(edit));
  const Tx after = *s.ledger().txById(tx.id);
  // The order is type, note, account, target, category, time, one field to a line. The category
  // line appears although the edit does not touch the category: turning the entry into a transfer
  // clears it.
  EXPECT_EQ(after.records.back().text,
            "type:expense→transfer\nnote:old→new\naccount:a-cny→a-usd\nto:→a-eur\ncategory:Food→\n"
            "time:1700000000000→1700000000005");
  EXPECT_FALSE(after.categoryId) << "a transfer has no category";
  EXPECT_FALSE(after.baseRate) << "nor a booked rate";
  EXPECT_FALSE(after.baseCurrency);
  EXPECT_FALSE(after.toAmountCents) << "two-decimal pair with the incoming field empty";
}

// Goes the opposite way to the test above: target and incoming amount must vanish, while a base
// rate and currency, which a transfer does not have, must appear.
TEST_F(EditTest, ATransferTurnedIntoAnExpenseLosesItsTarget) {
  AppState& s = withBook();
  TxExtras extras;
  extras.toAccountId = "a-cny";
  // No incoming amount is given, so posting works it out: 1,000,000 units of a hundred-millionth
  // are 0.01 BTC, and at 500 CNY each that is CNY 5.00, or 500.
  const Tx tx = post("a-btc", 1'000'000, TxType::transfer, extras);
  EXPECT_EQ(tx.toAmountCents, 500);
  TxEdit edit = unchangedEditOf(tx);
  edit.type = TxType::expense;
  edit.toAccountId.reset();
  ASSERT_TRUE(s.ledger().updateTx(edit));
  const Tx after = *s.ledger().txById(tx.id);
  EXPECT_FALSE(after.toAccountId);
  EXPECT_FALSE(after.toAmountCents);
  EXPECT_EQ(after.baseRate, 500.0);
  EXPECT_EQ(after.baseCurrency, "CNY");
}

TEST_F(EditTest, EditsPassTheChecksOfPosting) {
  AppState& s = withBook();
  const Tx expense = post("a-cny", 500);
  TxExtras toUsd;
  toUsd.toAccountId = "a-usd";
  const Tx transfer = post("a-cny", 500, TxType::transfer, toUsd);
  // Setup and edit are functions because they have to run inside the loop, after the members of
  // the previous row have been cleared.
  struct Row {
    const char* what;
    std::function<void()> setup;
    std::function<TxEdit()> edit;
    bool accepted;
  };
  // An empty account list means all accounts. The right to add expenses and the scopes to view and
  // edit everything are on in each case, so a refusal comes from the one rule that its row names.
  auto member = [this](bool add, bool approve, std::vector<std::string> accounts) {
    PermissionGroupChanges c;
    c.allAccounts = accounts.empty();
    c.accountIds = accounts;
    c.addExpense = true;
    c.addTransfer = add;
    c.approveExpense = approve;
    c.viewTxs = TxScope::all;
    c.editTxs = TxScope::all;
    asMember(c);
  };
  // Both entries are posted before any member rights apply. The one accepted row stands last: the
  // edits start from the entries as first posted, and an accepted row further up would leave the
  // later ones working from an outdated copy.
  const Row rows[] = {
      {"a transfer edit to the same account", [] {},
       [&] {
         TxEdit e = unchangedEditOf(transfer);
         e.toAccountId = "a-cny";
         return e;
       },
       false},
      {"a transfer edit to no account", [] {},
       [&] {
         TxEdit e = unchangedEditOf(transfer);
         e.toAccountId = "a-gone";
         return e;
       },
       false},
      {"into a transfer without the right to post one", [&] { member(false, false, {}); },
       [&] {
         TxEdit e = unchangedEditOf(expense);
         e.type = TxType::transfer;
         e.toAccountId = "a-usd";
         return e;
       },
       false},
      {"onto an account the rights do not cover", [&] { member(true, false, {"a-cny"}); },
       [&] {
         TxEdit e = unchangedEditOf(expense);
         e.accountId = "a-usd";
         return e;
       },
       false},
      {"an amount under approval", [&] { member(true, true, {}); },
       [&] {
         TxEdit e = unchangedEditOf(expense);
         e.amountCents = 600;
         return e;
       },
       false},
      {"an account under approval", [&] { member(true, true, {}); },
       [&] {
         TxEdit e = unchangedEditOf(expense);
         e.accountId = "a-usd";
         return e;
       },
       false},
      {"a note under approval", [&] { member(true, true, {}); },
       [&] {
         TxEdit e = unchangedEditOf(expense);
         e.note = "fine";
         return e;
       },
       true},
  };
  for (const Row& row : rows) {
    // Members and groups go before each setup, so that rights given for one row do not decide the
    // next. The first two rows add none and fail on the accounts alone.
    access().members()["b1"].clear();
    access().groups().clear();
    row.setup();
    const TxEdit edit = row.edit();
    const Tx before = *s.ledger().txById(edit.id);
    EXPECT_EQ(s.ledger().updateTx(edit), row.accepted) << row.what;
    if (!row.accepted) {
      // A refused edit must leave no trace in the entry's history either.
      EXPECT_EQ(s.ledger().txById(edit.id)->records.size(), before.records.size()) << row.what;
    }
  }
}

TEST_F(EditTest, ACloudEditQueuesDropsInTheOldBucketAndUploadsInTheNew) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  TxExtras extras;
  extras.files = {TxFile{"f-1", "a", 1, "text/plain"}, TxFile{"f-2", "b", 1, "text/plain"}};
  const Tx tx = post("a-cny", 500, TxType::expense, extras);
  // The post's round ends first: its upload step would let go of f-2 as soon as
  // the edit is in memory, before the edit's row is in and f-3 queued.
  runToEnd(outbox->settleRound("b1"));
  // One edit covers three cases: f-1 stays, f-2 goes and f-3 is new, while the entry moves from
  // a-cny to a-usd.
  TxEdit edit = unchangedEditOf(tx);
  edit.accountId = "a-usd";
  edit.files = {tx.files[0], TxFile{"f-3", "c", 1, "text/plain"}};
  ASSERT_TRUE(s.ledger().updateTx(edit));
  // The uploads are queued once the row is in, which the vault's writer does.
  QElapsedTimer waited;
  // The loop ends after five seconds at the latest, so a missing upload shows up as a failed
  // comparison and not as a hang.
  waited.start();
  while (outbox->outbox().ups().size() < 3 && waited.elapsed() < 5000) QCoreApplication::processEvents();
  // A file id is queued once per book: f-1 keeps its first bucket.
  EXPECT_EQ(outbox->outbox().ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-cny"}, {"b1", "f-2", "a-cny"},
                                                             {"b1", "f-3", "a-usd"}}));
  settle();
  // The drop names a-cny, the account the file was stored under, although the entry now belongs to
  // a-usd.
  EXPECT_EQ(outbox->outbox().drops(), (std::vector<SyncFileDrop>{{"b1", tx.id, "f-2", "a-cny"}}));
  EXPECT_EQ(outbox->outbox().ups(), (std::vector<SyncFileUp>{{"b1", "f-1", "a-cny"}, {"b1", "f-3", "a-usd"}}))
      << "the round's upload step let go of the file nothing refers to any more";
  EXPECT_EQ(outbox->outbox().queueOf("b1"), std::vector<std::string>{"tx:" + tx.id});
}

// The file has to be saved for real here, unlike the made-up ids elsewhere, since the test reads
// it back.
TEST_F(EditTest, ALocalEditMarksRemovedFilesDeleted) {
  AppState& s = withBook();
  const std::optional<TxFile> file = resultOf(s.ledger().saveTxFile("b1", Bytes{1, 2, 3}, "text/plain", "a.txt"));
  ASSERT_TRUE(file);
  TxExtras extras;
  extras.files = {*file};
  const Tx tx = post("a-cny", 500, TxType::expense, extras);
  TxEdit edit = unchangedEditOf(tx);
  edit.files.clear();
  ASSERT_TRUE(s.ledger().updateTx(edit));
  flush();
  // dropTxFiles has overwritten the row, and for a local book readTxFileBytes stops there instead
  // of asking a server.
  EXPECT_FALSE(resultOf(s.ledger().readTxFileBytes("b1", file->id)));
}

TEST_F(EditTest, DeletingMovesTheRecordsAndQueuesAVoid) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  TxExtras extras;
  extras.files = {TxFile{"f-1", "a", 1, "text/plain"}};
  extras.toAccountId = "a-usd";
  // Calls addTx directly, because post() would flush. The entry's row is then still on its way
  // when the deletion comes, and the two writes must land in that order.
  ASSERT_EQ(s.ledger().addTx("a-cny", 500, std::nullopt, kWhen, TxType::transfer, extras), PostTxResult::posted);
  const Tx tx = s.transactions.back();
  ASSERT_TRUE(s.ledger().deleteTx(tx.id)) << "deleted before its commit ran";
  EXPECT_FALSE(s.ledger().txById(tx.id));
  flush();
  // The entry is gone from memory, so its "add" record now lives in the book's history, followed
  // by the "delete".
  const std::vector<OpRecord> history = access().records()["b1"];
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].action, "add");
  EXPECT_EQ(history[1].action, "delete");
  EXPECT_EQ(history[1].fromCents, 500);
  EXPECT_EQ(history[1].subjectId, tx.id);
  EXPECT_FALSE(row(tx.id));
  EXPECT_EQ(outbox->outbox().queueOf("b1"), std::vector<std::string>{"void:" + tx.id}) << "tx: left, void: came";
  ASSERT_EQ(outbox->outbox().voids().size(), 1u);
  const SyncVoid& item = outbox->outbox().voids()[0];
  EXPECT_EQ(item.accountId, "a-cny");
  EXPECT_EQ(item.toAccountId, "a-usd");
  // The void carries both accounts, the file ids and the records itself, since the entry they came
  // from no longer exists.
  EXPECT_EQ(item.fileIds, std::vector<std::string>{"f-1"});
  ASSERT_EQ(item.records.size(), 2u);
  EXPECT_EQ(item.records.back().action, "delete");
  // The void is also saved in the preferences, so it is not held in memory alone.
  EXPECT_EQ(Json::parse(pref("sync_voids").toStdString())[0]["id"], tx.id);
  const Json config = *s.store()->readConfigPayload(kLedgerKey, "b1");
  EXPECT_NE(config.dump().find(history[1].id), std::string::npos) << "the book's history was written";
}

TEST_F(EditTest, AFailedRemovalIsWrittenLaterWithTheRestOfItsCommit) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  const Tx tx = post("a-cny", 500);
  // The key left by posting is taken out, so whatever the queue holds at the end comes from the
  // deletion.
  outbox->dequeue("b1", {"tx:" + tx.id});
  QStringList notices;
  QObject::connect(&s, &AppState::writeFailed, &s, [&](const QString& what, const QString&) { notices << what; });
  // The cache is emptied before the secrets begin to fail, so that nothing cached can carry the
  // removal through.
  access().bmkCache().clear();
  secrets->setFailing(true);
  ASSERT_TRUE(s.ledger().deleteTx(tx.id));
  runToEnd(s.flushPendingWrites().settled());
  EXPECT_TRUE(notices.contains("transaction removal"));
  // commitTxRow_ returns before the follow-ups when the write fails and keeps them with the row.
  EXPECT_TRUE(outbox->outbox().voids().empty()) << "no void before the row is gone";
  secrets->setFailing(false);
  // The flush writes the kept removal again, now with working secrets, and runs its follow-ups:
  // one void, not one per attempt.
  flush();
  EXPECT_FALSE(row(tx.id));
  EXPECT_EQ(outbox->outbox().queueOf("b1"), std::vector<std::string>{"void:" + tx.id});
  EXPECT_EQ(outbox->outbox().voids().size(), 1u);
}

TEST_F(EditTest, SettlementEntriesCannotBeEditedOrDeleted) {
  AppState& s = withBook();
  const Tx tx = post("a-cny", 500);
  // The document id is set by hand on the entry in memory, which is enough to make it count as a
  // settlement.
  s.transactions.back().docId = "doc-1";
  TxEdit edit = unchangedEditOf(tx);
  edit.note = "x";
  EXPECT_FALSE(s.ledger().updateTx(edit));
  EXPECT_FALSE(s.ledger().deleteTx(tx.id));
  EXPECT_TRUE(s.ledger().txById(tx.id));
  // An unknown id is refused quietly, without an exception.
  EXPECT_FALSE(s.ledger().deleteTx("tx-none"));
}

TEST_F(EditTest, TheBackfillRatesOnlyForeignEntriesWithoutARate) {
  AppState& s = withBook();
  access().fx()["b1"].manualPerUsd.erase("USD");
  access().fx()["b1"].manualPerUsd.erase("CNY");
  s.accounts.push_back(account("a-xxx", "KPW"));
  const Tx foreign = post("a-usd", 1000);
  const Tx base = post("a-cny", 1000);
  const Tx rated = post("a-eur", 1000);
  const Tx unknown = post("a-kpw", 1000);
  TxExtras extras;
  extras.toAccountId = "a-cny";
  const Tx transfer = post("a-usd", 1000, TxType::transfer, extras);
  for (Tx& each : s.transactions) {
    // The rate is removed by hand, so whatever posting booked, the backfill meets a foreign entry
    // without one.
    if (each.id == foreign.id) each.baseRate.reset();
  }
  access().fx()["b1"].manualPerUsd["CNY"] = 7.0;
  access().fx()["b1"].manualPerUsd["USD"] = 1.0;
  const std::vector<Tx> before = s.transactions;
  runToEnd(s.ledger().backfillIncomeExpenseFx("b1"));
  const Tx filled = *s.ledger().txById(foreign.id);
  // 1000 at the quote of 7 set just above gives 7000.
  EXPECT_EQ(filled.baseCents, 7000);
  EXPECT_EQ(filled.baseRate, 7.0);
  EXPECT_EQ(filled.baseCurrency, "CNY");
  ASSERT_TRUE(filled.baseEstimatedAt);
  // The newer stamp marks the entry as changed, while those the backfill passes over keep theirs,
  // as checked below.
  EXPECT_GT(filled.at, foreign.at);
  EXPECT_EQ((*row(foreign.id))["baseRate"], 7.0);
  for (const Tx& each : {base, rated, unknown, transfer}) {
    EXPECT_EQ(s.ledger().txById(each.id)->at, each.at) << each.accountId << " untouched";
  }
  const std::vector<Tx> once = s.transactions;
  runToEnd(s.ledger().backfillIncomeExpenseFx("b1"));
  // The filled entry has a rate now and no longer qualifies, so a repeated run must not move a
  // single stamp.
  for (std::size_t i = 0; i < once.size(); ++i) EXPECT_EQ(s.transactions[i].at, once[i].at) << "a second run changes nothing";
}

}  // namespace
}  // namespace voma::tests
