// The activity log's rows over one small cloud book: which rows there are, in
// which order, under which filter, and who sees a document's events; rows brought
// up to date after entry changes equal a new gathering.
#include <functional>

#include "state/activity/book_activity.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// The rows as the log lists them, one by one.
std::vector<ActivityEntry> listed(const ActivityGathering& gathering) {
  std::vector<ActivityEntry> rows;
  for (std::size_t row = 0; row < gathering.rowCount(); ++row) rows.push_back(gathering.row(row));
  return rows;
}

// Minutes count up from one fixed moment, so a larger minute is newer: minute 30 is
// 1,790,000,000,000 + 30 * 60,000 = 1,790,001,800,000 ms. Rows can then be ordered by comparing
// the small minute numbers alone.
TimePoint minuteOf(int minute) { return Clock::fromMillis(1'790'000'000'000 + minute * 60'000LL); }

// Without a subject the record is about the thing its scope names as a whole, which is how r-book
// differs from r-merchant though both have the scope "book".
OpRecord change(const std::string& id, int minute, const std::string& scope,
                std::optional<std::string> subject = std::nullopt) {
  OpRecord record;
  record.id = id;
  record.at = minuteOf(minute);
  record.actorId = "m-o";
  record.scope = scope;
  record.action = "edit";
  record.subjectId = std::move(subject);
  return record;
}

// An entry given no records is listed by its own time; one with records is listed by the times of
// those records instead. Passing a document id marks the entry as the outcome of that document.
Tx entry(const std::string& id, int minute, std::vector<OpRecord> records = {},
         std::optional<std::string> docId = std::nullopt) {
  Tx tx;
  tx.id = id;
  tx.bookId = "bc";
  tx.accountId = "a1";
  tx.memberId = "m-o";
  tx.happenedAt = minuteOf(minute);
  tx.records = std::move(records);
  tx.docId = std::move(docId);
  return tx;
}

BookDocEvent event(int minute, const std::string& actor, const std::string& action) {
  BookDocEvent made;
  made.at = minuteOf(minute);
  made.actorId = actor;
  made.action = action;
  return made;
}

class BookActivityTest : public StateFixture {
 protected:
  // A cloud book "bc" with an owner, a manager, the applicant of a document and a
  // member who had nothing to do with it; this device acts as the owner.
  AppState& withBook() {
    AppState& s = loadState();
    Book cloud;
    cloud.id = "bc";
    cloud.mode = BookMode::private_;
    s.books = {cloud};
    s.currentBookId = "bc";
    Account a1;
    a1.id = "a1";
    a1.bookId = "bc";
    s.accounts = {a1};
    PermissionGroup viewer;
    viewer.id = "g-view";
    viewer.bookId = "bc";
    viewer.name = "View";
    // The one group shows all accounts and all entries, and the three members are all in it, so
    // m-app and m-far can differ in the log only through the rule for document events.
    access().groups() = {viewer.copyWith({.allAccounts = true, .viewTxs = TxScope::all})};
    const auto person = [](const char* id, MemberRole role) {
      Person made;
      made.id = id;
      made.name = id;
      made.role = role;
      made.permGroupIds = {"g-view"};
      return made;
    };
    s.members().setMembers("bc", {person("m-o", MemberRole::owner), person("m-app", MemberRole::member),
                                  person("m-far", MemberRole::member)});
    s.members().setGrantedAccountCaps("bc", {{"a1", "read"}});
    access().bookActor()["bc"] = "m-o";

    // The edit record r-edit travels with its entry and sits in the book's history too.
    OpRecord edit = change("r-edit", 30, "tx");
    // t-edited happened at minute 5, yet its rows stand at 6 and 30, the times of its records.
    // t-settled has the newest time, 40, but belongs to doc-1 and must not appear, so a row above
    // the approval would show that it slipped in.
    s.transactions = {entry("t-old", 10), entry("t-edited", 5, {change("r-add", 6, "tx"), edit}),
                      entry("t-settled", 40, {}, "doc-1")};
    // The times run 30, 20, 25, 35, 15 on purpose: rows that merely kept the order of this list
    // would fail the tests.
    access().records()["bc"] = {edit, change("r-book", 20, "book"), change("r-acc", 25, "account", "a1"),
                                change("r-role", 35, "member", "pg-1"), change("r-merchant", 15, "book", "mer-1")};
    BookDoc doc;
    doc.id = "doc-1";
    doc.bookId = "bc";
    doc.status = BookDocStatus::done;
    doc.applicantId = "m-app";
    // The two approvals are equal in time, actor and action, so they count as one event told
    // twice: three events give two listed rows.
    doc.events = {event(32, "m-app", "submit"), event(38, "m-o", "approve"), event(38, "m-o", "approve")};
    access().docs() = {doc};
    return s;
  }

  // One line per row: what it is, its scope and its subject.
  std::vector<std::string> rows(const std::string& scope) {
    const BookActivity& activity = state->activity();
    std::vector<std::string> lines;
    // The record is asked for first and the event second, so "live" is printed only for a row that
    // has neither, one standing for an entry without change records.
    for (const ActivityEntry& entry : activity.entries("bc", scope)) {
      std::string what;
      if (const OpRecord* record = activity.recordOf("bc", entry)) what = record->id;
      else if (const BookDocEvent* happened = activity.eventOf(entry)) what = happened->action;
      else if (const Tx* tx = activity.txOf(entry)) what = "live " + tx->id;
      lines.push_back(what + " " + activity.scopeOf("bc", entry) + ":" + activity.subjectOf("bc", entry));
    }
    return lines;
  }
};

// The unfiltered rows follow the minutes 38, 35, 32, 30, 25, 20, 15, 10, 6. r-edit is stored
// twice, in its entry and in the book's history, and the approval twice in its document, yet both
// are expected once. The "tx" filter must also keep the live row, which has no record to take a
// scope from.
TEST_F(BookActivityTest, RowsNewestFirstUnderEachFilter) {
  withBook();
  struct Case {
    std::string scope;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"",
       {"approve doc:doc-1", "r-role member:pg-1", "submit doc:doc-1", "r-edit tx:t-edited", "r-acc account:a1",
        "r-book book:", "r-merchant book:mer-1", "live t-old tx:t-old", "r-add tx:t-edited"}},
      {"tx", {"r-edit tx:t-edited", "live t-old tx:t-old", "r-add tx:t-edited"}},
      {"book", {"r-book book:", "r-merchant book:mer-1"}},
      {"account", {"r-acc account:a1"}},
      {"member", {"r-role member:pg-1"}},
      {"doc", {"approve doc:doc-1", "submit doc:doc-1"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows(c.scope), c.rows) << "filter '" << c.scope << "'";
}

TEST_F(BookActivityTest, ADocumentsEventsReachOnlyThoseItConcerns) {
  withBook();
  struct Case {
    std::string actor;
    std::size_t docRows;
  };
  // The owner manages the book, m-app applied; m-far neither manages, applied, acts nor acted.
  for (const Case& c : std::vector<Case>{{"m-o", 2}, {"m-app", 2}, {"m-far", 0}}) {
    access().bookActor()["bc"] = c.actor;
    EXPECT_EQ(rows("doc").size(), c.docRows) << c.actor;
  }
  // The actor is still m-far from the last turn of the loop, who saw nothing a moment ago. One
  // event of their own opens the whole document to them: the four stored events list as three
  // rows, the repeated approval counting once.
  access().docs().front().events.push_back(event(50, "m-far", "comment"));
  EXPECT_EQ(rows("doc").size(), 3u) << "having acted on it";
}

TEST_F(BookActivityTest, ASubjectsRecordsNewestFirst) {
  AppState& s = withBook();
  const auto ids = [&](const std::string& scope, const std::string& subject) {
    std::vector<std::string> found;
    for (const OpRecord& record : s.activity().recordsOf("bc", scope, subject)) found.push_back(record.id);
    return found;
  };
  // r-edit also lies in the book's history, but an entry's records are taken from the entry
  // itself, so it comes back once, and minute 30 stands before minute 6.
  EXPECT_EQ(ids("tx", "t-edited"), (std::vector<std::string>{"r-edit", "r-add"}));
  EXPECT_TRUE(ids("tx", "t-gone").empty());
  EXPECT_TRUE(ids("tx", "t-old").empty()) << "an older entry has no records";
  EXPECT_EQ(ids("book", ""), std::vector<std::string>{"r-book"}) << "the book itself, not its merchant";
  EXPECT_EQ(ids("book", "mer-1"), std::vector<std::string>{"r-merchant"});
  EXPECT_EQ(ids("member", "pg-1"), std::vector<std::string>{"r-role"});
}

TEST_F(BookActivityTest, RowsTakingInEntryChangesEqualANewGathering) {
  using Step = std::function<void(AppState&)>;
  const auto txId = [](AppState& s, std::size_t place) { return s.transactions.at(place).id; };
  const Step post = [](AppState& s) {
    ASSERT_EQ(s.ledger().addTx("a1", 700, std::nullopt, minuteOf(12), TxType::expense), PostTxResult::posted);
  };
  // The place is captured by value because the step runs after this lambda has returned. It is
  // looked up only when the step runs, so it means the list as earlier steps left it: after a
  // post, place 3 is the new entry.
  const auto edit = [&](std::size_t place) -> Step {
    return [&, place](AppState& s) {
      TxEdit changed = unchangedEditOf(s.transactions.at(place));
      changed.amountCents += 50;
      // Minute 2 lies before all the times withBook hands out, the earliest being 5, so the edit
      // changes the entry's time as well as its amount.
      changed.happenedAt = minuteOf(2);
      ASSERT_TRUE(s.ledger().updateTx(changed)) << txId(s, place);
    };
  };
  const auto remove = [&](std::size_t place) -> Step {
    return [&, place](AppState& s) { ASSERT_TRUE(s.ledger().deleteTx(txId(s, place))) << place; };
  };
  // Inserting at the front shifts the place of each entry by one, and the notification comes
  // without a noted change. Merging would leave rows pointing at the wrong entries, so everything
  // has to be gathered again, even though the post before it was noted.
  const Step unnoted = [](AppState& s) {
    s.transactions.insert(s.transactions.begin(), entry("t-pulled", 1, {change("r-pulled", 45, "tx")}));
    s.notifyListeners();
  };
  // Many rows at once are merged in a pass over all rows, a few one by one.
  const Step manyRecords = [](AppState& s) {
    // The minutes run from 7 to 36 and then start over, so records 0, 30 and 60 all fall on minute
    // 7. Rows with equal times must therefore come out of a merge in the same order as out of a
    // new gathering.
    for (int r = 0; r < 80; ++r)
      s.transactions.at(1).records.push_back(change("r-many-" + std::to_string(r), 7 + r % 30, "tx"));
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool merged;
    Step before = [](AppState&) {};
  };
  // Places: 0 t-old (no records), 1 t-edited (records, one also in the book's
  // history), 2 t-settled (a document's, never listed); posts come after them.
  const std::vector<Case> cases = {
      {"a post", {post}, true},
      {"an edit of an entry with records", {edit(1)}, true},
      {"an edit of an older entry without records", {edit(0)}, true},
      {"a delete: its records stay in the book's history", {remove(1)}, true},
      {"a delete of an earlier place", {remove(0)}, true},
      {"a post, an edit of it and a delete before it", {post, edit(3), remove(0)}, true},
      {"a post and its delete", {post, remove(3)}, true},
      {"a delete of the newest entry and a post into its place", {post, remove(3), post}, true},
      {"an edit then a delete of one entry", {edit(1), remove(1)}, true},
      {"a change nobody noted", {post, unnoted}, false},
      {"an edit of an entry with many records", {edit(1)}, true, manyRecords},
      {"a delete of an entry with many records", {remove(1)}, true, manyRecords},
  };
  // A new book is set up for each case and filter, since the steps change the entries and the
  // places named in a case count from the starting three.
  for (const Case& c : cases) {
    for (const std::string scope : {"", "tx"}) {
      AppState& s = withBook();
      // This has to come before the gathering: the extra records belong to the starting state, and
      // added later they would be a change nobody noted.
      c.before(s);
      ActivityGathering rows = s.activity().gather("bc", scope);
      for (const Step& step : c.steps) step(s);
      // The listed rows are expected to differ in each case and under both filters, even for a
      // post followed by its delete, so only the way of refreshing varies between cases.
      EXPECT_EQ(s.activity().refresh(rows), (ActivityRefresh{c.merged, true})) << c.name << ", filter '" << scope << "'";
      const ActivityGathering fresh = s.activity().gather("bc", scope);
      // This compares places as well as times, so a row that kept an entry's place from before a
      // delete is caught even when the log would look the same. The repeats are compared apart, as
      // they are places in this very list.
      EXPECT_EQ(rows.sorted, fresh.sorted) << c.name << ", filter '" << scope << "'";
      EXPECT_EQ(rows.repeats, fresh.repeats) << c.name << ", filter '" << scope << "'";
      EXPECT_EQ(listed(rows), s.activity().entries("bc", scope)) << c.name << ", filter '" << scope << "'";
      // Two empty lists would be equal too, so the comparisons above prove something only when
      // there are rows.
      EXPECT_GT(rows.sorted.size(), 0u);
    }
  }
}

// The log keeps where the user scrolled when its rows stay the same.
TEST_F(BookActivityTest, RowsTellWhetherAChangeAlteredThem) {
  struct Case {
    const char* name;
    std::string scope;
    std::function<void(AppState&)> change;
    ActivityRefresh refresh;
  };
  const auto post = [](AppState& s) { s.ledger().addTx("a1", 700, std::nullopt, minuteOf(12), TxType::expense); };
  // A book record nobody noted, as a pull brings one.
  const auto pulled = [&](const std::string& id, int minute) {
    // The id and minute are copied because the step outlives this call. The record goes straight
    // into the book's history with a bare notification, so refresh finds no noted change to merge.
    return [&, id, minute](AppState& s) {
      access().records()["bc"].push_back(change(id, minute, "book"));
      s.notifyListeners();
    };
  };
  // The second copy of r-book shows why rows and not the stored list decide: the list grows from
  // 11 to 12 and its repeats from 2 to 3, so 9 rows are listed before and after. A post under the
  // "book" filter is merged but adds no row there.
  const std::vector<Case> cases = {
      {"a post", "", post, {true, true}},
      {"a post under another filter", "book", post, {true, false}},
      {"a notification that changed nothing", "", [](AppState& s) { s.notifyListeners(); }, {false, false}},
      {"a second copy of a listed record", "", pulled("r-book", 20), {false, false}},
      {"a record nobody noted", "", pulled("r-late", 50), {false, true}},
  };
  for (const Case& c : cases) {
    AppState& s = withBook();
    ActivityGathering rows = s.activity().gather("bc", c.scope);
    c.change(s);
    EXPECT_EQ(s.activity().refresh(rows), c.refresh) << c.name;
    EXPECT_EQ(listed(rows), s.activity().entries("bc", c.scope)) << c.name;
  }
}

TEST_F(BookActivityTest, PlacesOfRowsThatChangedShapeFindNothing) {
  AppState& s = withBook();
  // These rows include all four sources, so each kind of place is tried against the emptied lists
  // below.
  const std::vector<ActivityEntry> before = s.activity().entries("bc", "");
  // The lists are emptied without a notification, leaving the old places beyond their ends. The
  // three lookups are asked about each row whatever its source, and must answer null rather than
  // read past an end.
  s.transactions.clear();
  access().records()["bc"].clear();
  access().docs().clear();
  for (const ActivityEntry& entry : before) {
    EXPECT_EQ(s.activity().recordOf("bc", entry), nullptr);
    EXPECT_EQ(s.activity().eventOf(entry), nullptr);
    EXPECT_EQ(s.activity().txOf(entry), nullptr);
  }
}

}  // namespace
}  // namespace voma::tests
