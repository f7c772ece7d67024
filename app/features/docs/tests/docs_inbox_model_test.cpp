// Which documents the inbox lists on which tab, in which order, with which count,
// and how a row reads.
#include <QAbstractItemModel>

#include "features/docs/doc_inbox_lists.h"
#include "features/docs/docs_inbox_model.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/docs/doc_inbox.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Answers the server's to-do request with the hints the test sets.
class InboxPageTodoCloud : public OfflineCloudSync {
 public:
  // Read when a request runs, so a test can set the hints long after the state was built.
  std::vector<TodoHint> hints;
  QCoro::Task<std::optional<std::vector<TodoHint>>> todo(Book) override {
    // The optional is always filled: an empty list means an answer without hints, not a missing
    // answer. The hints are copied, so a second request gets them again.
    co_return std::optional<std::vector<TodoHint>>(hints);
  }
};

// A fixed instant from which the tests count minutes, which keeps the sorting independent of the
// running clock.
const TimePoint kInboxDay = Clock::fromMillis(1'760'000'000'000);

// Tests call book() first, because doc() stores into its state and `me` is empty until then. A
// model may be built before or after the documents, but one built earlier has to be notified of
// them.
class DocsInboxModelTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // This device is a plain member of a cloud book b1 beside "boss".
  AppState& book() {
    // Put in place before withBook makes the state, so that its to-do requests are answered from
    // the test's hints.
    cloud = todo;
    AppState& s = withBook(BookMode::private_);
    PermissionGroupChanges seesEveryAccount;
    seesEveryAccount.allAccounts = true;
    asMember(seesEveryAccount);
    Person boss;
    boss.id = "boss";
    boss.alias = "Boss";
    boss.role = MemberRole::member;
    // Row titles take the applicant's alias from the members; without this entry "boss" would
    // leave the name in front of the title empty.
    access().members()["b1"].push_back(boss);
    me = s.device.deviceId;
    // The models take no state as an argument, so this has to come before the first one is built.
    VomaScope::attach(&s);
    return s;
  }

  // An open document at the first of two steps; `actors` may act on that step.
  BookDoc& doc(const std::string& id, const std::string& applicant, std::vector<std::string> actors,
               BookDocStatus status = BookDocStatus::pending, int minutes = 0) {
    BookDoc d;
    d.id = id;
    d.bookId = "b1";
    d.kind = BookDocKind::expense;
    d.status = status;
    d.amountCents = 1250;
    d.applicantId = applicant;
    d.happenedAt = kInboxDay + std::chrono::minutes(minutes);
    d.steps = {DocStep{"s1", DocStepType::approve, std::move(actors)}, DocStep{"s2", DocStepType::cashier, {"boss"}}};
    // The submit event has the document's own time, so the latest activity equals `minutes` unless
    // a test appends a later event.
    d.events = {BookDocEvent{d.happenedAt, applicant, "submit", "", {}, std::nullopt}};
    access().docs().push_back(d);
    // Use the reference before the next doc() call, since another push_back may move the stored
    // documents.
    return access().docs().back();
  }

  // The lists point at the state's documents; copying the ids out keeps the result usable after
  // the lists are gone.
  static std::vector<std::string> idsOf(const std::vector<const BookDoc*>& docs) {
    std::vector<std::string> ids;
    for (const BookDoc* d : docs) ids.push_back(d->id);
    return ids;
  }

  // Shared with `cloud`, so a test can still change the hints after handing the object over.
  std::shared_ptr<InboxPageTodoCloud> todo = std::make_shared<InboxPageTodoCloud>();
  std::string me;
};

TEST_F(DocsInboxModelTest, DocumentsGoToTheTabTheirMemberTakesPartIn) {
  AppState& s = book();
  doc("act-old", "boss", {me}, BookDocStatus::pending, 1);
  // An old document with a recent event sorts above a newer one without.
  doc("act-touched", "boss", {me}, BookDocStatus::pending, 0).events.push_back(
      BookDocEvent{kInboxDay + std::chrono::hours(5), "boss", "approve", "", {}, std::nullopt});
  doc("act-new", "boss", {me}, BookDocStatus::pending, 30);
  doc("mine-waiting", me, {"boss"}, BookDocStatus::pending, 2);
  doc("others", "boss", {"boss"}, BookDocStatus::pending, 3);
  doc("done-by-me", "boss", {"boss"}, BookDocStatus::done, 4).events.push_back(
      BookDocEvent{kInboxDay + std::chrono::minutes(9), me, "approve", "", {}, std::nullopt});
  doc("done-mine", me, {"boss"}, BookDocStatus::voided, 5);
  doc("done-others", "boss", {"boss"}, BookDocStatus::done, 6);
  // Submitting alone is not handling: listed only because this member applied.
  doc("submitted-for-me", "boss", {"boss"}, BookDocStatus::rejected, 7).events.push_back(
      BookDocEvent{kInboxDay, me, "submit", "", {}, std::nullopt});

  const DocInboxLists lists = docInboxLists(s);
  // Sorted by latest activity, newest first: act-touched is the oldest document, but its event at
  // five hours beats minute 30 of act-new and minute 1 of act-old. "others" is in no list, as this
  // member neither filed it nor may act on it.
  EXPECT_EQ(idsOf(lists.actionable), (std::vector<std::string>{"act-touched", "act-new", "act-old"}));
  EXPECT_EQ(idsOf(lists.inProgress), std::vector<std::string>{"mine-waiting"});
  // done-by-me leads through this member's approval at minute 9, ahead of done-mine at minute 5.
  // submitted-for-me is left out: boss is the applicant and this member's only event there is a
  // submit.
  EXPECT_EQ(idsOf(lists.closed), (std::vector<std::string>{"done-by-me", "done-mine"}));

  DocsInboxModel model;
  // The count covers only the three documents to act on, not mine-waiting.
  EXPECT_EQ(model.inboxTitle(), "Inbox (3)");
  // The sections are joined, not merged by time: mine-waiting is from minute 2 and still follows
  // act-old from minute 1.
  EXPECT_EQ(model.idsOfTab(0), (QStringList{"act-touched", "act-new", "act-old", "mine-waiting"}))
      << "a row of either section pages over the whole tab";
  EXPECT_EQ(model.idsOfTab(1), (QStringList{"done-by-me", "done-mine"}));
  const QModelIndex first = model.inbox()->index(0);
  EXPECT_EQ(first.data(DocRowsModel::sectionRole).toString(), "Waiting for me");
  EXPECT_EQ(model.inbox()->index(3).data(DocRowsModel::sectionRole).toString(), "In progress");
  EXPECT_EQ(first.data(DocRowsModel::titleRole).toString(), "Boss·Expense approval");
  EXPECT_EQ(first.data(DocRowsModel::amountRole).toString(), "12.50");
  EXPECT_EQ(first.data(DocRowsModel::codeRole).toString(), "CNY");
}

// A tab longer than a screen is put in order only as far as rows are asked for:
// rows asked in any order, and the ids the pager goes over, follow the full order.
TEST_F(DocsInboxModelTest, ALongTabReadsInTheSameOrderHoweverItsRowsAreAskedFor) {
  AppState& s = book();
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) {
    ids.push_back("d" + std::to_string(i));
    // Documents 23 apart share a minute: 0, 23 and 46 all fall on minute 0, while 1 falls on 14.
    // The rows must therefore agree on the order of ties as well.
    doc(ids.back(), "boss", {me}, BookDocStatus::pending, (i * 37) % 23);  // shuffled, with ties
  }
  std::vector<std::string> expected = idsOf(docInboxLists(s).actionable);
  ASSERT_EQ(expected.size(), 60u);
  // Each pass starts with a fresh model, so its first request, for the top, a middle or the last
  // row, meets rows not yet read.
  for (const int first : {0, 40, 59}) {
    SCOPED_TRACE(first);
    DocsInboxModel model;
    DocRowsModel& rows = *model.inbox();
    ASSERT_EQ(rows.count(), 60);
    std::vector<std::string> read(60);
    const auto readRow = [&](int row) {
      read[static_cast<std::size_t>(row)] = rows.index(row).data(DocRowsModel::docIdRole).toString().toStdString();
    };
    readRow(first);
    // Reads the first row again as well; its slot keeps the later reading, so the comparison
    // covers what the rows say after the jump.
    for (int row = 0; row < 60; ++row) readRow(row);
    EXPECT_EQ(read, expected);
    QStringList paged;
    for (const std::string& id : expected) paged.append(QString::fromStdString(id));
    EXPECT_EQ(model.idsOfTab(0), paged);
  }
}

TEST_F(DocsInboxModelTest, HintsCountInTheTitleAndFollowTheWaitingDocuments) {
  AppState& s = book();
  DocsInboxModel model;
  EXPECT_EQ(model.inboxTitle(), "Inbox") << "nothing waiting: no count";
  EXPECT_EQ(model.inbox()->count(), 0);
  EXPECT_EQ(model.closed()->count(), 0);

  doc("a", "boss", {me});
  doc("b", "boss", {me}, BookDocStatus::pending, 1);
  // The hint for "a" repeats a document already held here and adds no row. "far" is not held, so
  // it adds one: two documents and one hint make 3.
  todo->hints = {TodoHint{"a", "expense"}, TodoHint{"far", "payment_corp"}};
  runToEnd(s.docInbox().fetchTodo(true));
  // The documents were pushed straight into the state's list, which tells no listener, so the
  // model built earlier is notified by hand and given time to catch up.
  s.notifyListeners();
  settle(50);
  EXPECT_EQ(model.inboxTitle(), "Inbox (3)") << "two documents to act on and one hint";
  ASSERT_EQ(model.inbox()->count(), 3);
  // Hints come after the documents to act on, within the same section.
  const QModelIndex hint = model.inbox()->index(2);
  EXPECT_TRUE(hint.data(DocRowsModel::isHintRole).toBool());
  EXPECT_EQ(hint.data(DocRowsModel::sectionRole).toString(), "Waiting for me");
  // A hint carries just an id and a kind, so its title is the kind's label without an applicant.
  EXPECT_EQ(hint.data(DocRowsModel::titleRole).toString(), "Corporate payment");
  EXPECT_EQ(model.idsOfTab(0), (QStringList{"b", "a"})) << "hints are not paged over";
}

TEST_F(DocsInboxModelTest, AnAdvanceShowsItsDepositAccountsCurrencyAndItsAmountInThoseDecimals) {
  book();
  BookDoc& advance = doc("adv", "boss", {me});
  // Changed through the reference while it is still the last document added.
  advance.kind = BookDocKind::advance;
  advance.toAccountId = "a-usd";
  BookDoc& gone = doc("gone-applicant", "left-the-book", {me});
  gone.reason = "  taxi\nairport\t \nhotel\nmeals  ";
  DocsInboxModel model;
  const QModelIndex advanceRow = model.inbox()->index(0);
  // Both documents have the same time, so the order rests on the tie; the test stops here if the
  // advance is not first.
  ASSERT_EQ(advanceRow.data(DocRowsModel::docIdRole).toString(), "adv");
  EXPECT_EQ(advanceRow.data(DocRowsModel::codeRole).toString(), "USD");
  const QModelIndex goneRow = model.inbox()->index(1);
  // The applicant is not among the members, so nothing precedes the separator.
  EXPECT_EQ(goneRow.data(DocRowsModel::titleRole).toString(), "·Expense approval");
  EXPECT_FALSE(goneRow.data(DocRowsModel::hasApplicantRole).toBool());
  // The outer blanks go, then the tab and space after "airport", and the two further lines are
  // replaced by the dots.
  EXPECT_EQ(goneRow.data(DocRowsModel::reasonRole).toString(), "taxi\nairport...");
}

TEST(DocReasonPreviewTest, LongReasonsKeepTheirFirstTwoLines) {
  struct Case {
    std::string reason;
    std::string expected;
  };
  // A carriage return with a line feed counts as one break; as two, "b" would be the third line
  // and be cut. Exactly two lines get no dots. The literals with byte escapes are split because b
  // and c are hex digits and would otherwise be read into the escape before them.
  const std::vector<Case> cases{
      {"  taxi  ", "taxi"},
      {"taxi\nairport", "taxi\nairport"},
      {"a\r\nb\r\nc", "a\nb..."},
      {"a\rb  \rc\rd", "a\nb..."},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\nb..."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(docReasonPreview(c.reason), c.expected) << c.reason;
}

}  // namespace
}  // namespace voma::tests
