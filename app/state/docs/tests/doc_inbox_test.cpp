// The inbox, the server's to-do hints and the counts of books that are not open.
#include "domain/vault/book_payloads.h"
#include "state/docs/doc_inbox.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Answers to-do requests with a list the test sets and writes down every call.
class TodoCloud : public OfflineCloudSync {
 public:
  std::vector<TodoHint> hints;
  int fetches = 0;
  std::vector<std::vector<std::string>> kept;

  QCoro::Task<std::optional<std::vector<TodoHint>>> todo(Book) override {
    ++fetches;
    co_return std::optional<std::vector<TodoHint>>(hints);  // a copy: the list answers every fetch
  }
  QCoro::Task<void> keepTodo(Book, std::vector<std::string> ids) override {
    kept.push_back(std::move(ids));
    co_return;
  }
};

const TimePoint kStart = Clock::fromMillis(1'760'000'000'000);

class DocInboxTest : public LedgerFixture {
 protected:
  AppState& cloudBook() {
    AppStateEnv e = env();
    e.sync = outbox;
    e.cloud = cloud;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    AppState& s = *state;
    Book book;
    book.id = "b1";
    book.mode = BookMode::private_;
    Book other;
    other.id = "b2";
    other.mode = BookMode::private_;
    s.books = {book, other};
    s.currentBookId = "b1";
    access().loaded().insert("b1");
    asOwner();
    return s;
  }

  void fetchAt(std::chrono::seconds after, bool force = false) {
    Clock::pin(kStart + after);
    runToEnd(state->docInbox().fetchTodo(force));
  }

  // A pending document of b1 on a step the owner may act on.
  void pendingDoc(const std::string& id) {
    BookDoc doc;
    doc.id = id;
    doc.bookId = "b1";
    doc.steps = {DocStep{"ap", DocStepType::approve, {}}};
    doc.applicantId = "someone";
    access().docs().push_back(doc);
  }

  std::shared_ptr<TodoCloud> cloud = std::make_shared<TodoCloud>();
};

TEST_F(DocInboxTest, HintsAreFetchedAtMostOnceIn15Seconds) {
  cloudBook();
  state->books.resize(1);
  fetchAt(std::chrono::seconds(0));
  EXPECT_EQ(cloud->fetches, 1);
  fetchAt(std::chrono::seconds(10));
  EXPECT_EQ(cloud->fetches, 1);
  fetchAt(std::chrono::seconds(15));
  EXPECT_EQ(cloud->fetches, 2);
  fetchAt(std::chrono::seconds(16), true);
  EXPECT_EQ(cloud->fetches, 3);
  state->books[0].mode = BookMode::local;  // local books have no server to ask
  fetchAt(std::chrono::seconds(60), true);
  EXPECT_EQ(cloud->fetches, 3);
}

TEST_F(DocInboxTest, HintsCountUntilTheNextCompleteSync) {
  AppState& s = cloudBook();
  pendingDoc("doc-1");
  cloud->hints = {TodoHint{"doc-1", "expense"}, TodoHint{"doc-9", "reimburse"}};
  fetchAt(std::chrono::seconds(0));
  ASSERT_EQ(s.docInbox().myInbox().size(), 1u);
  ASSERT_EQ(s.docInbox().waitingHints().size(), 1u);  // doc-1 is already in the inbox
  EXPECT_EQ(s.docInbox().waitingHints()[0].docId, "doc-9");
  EXPECT_EQ(s.docInbox().inboxCount("b1"), 2);
  EXPECT_EQ(cloud->fetches, 2);
  EXPECT_EQ(s.docInbox().inboxCount("b2"), 2);  // not open: its fresh hints

  Clock::pin(kStart + std::chrono::seconds(5));
  s.docInbox().noteSyncRound("b1", true);
  EXPECT_TRUE(s.docInbox().waitingHints().empty());
  EXPECT_EQ(s.docInbox().inboxCount("b1"), 1);
  // doc-9 turned out not to be ours: the server keeps the inbox alone.
  ASSERT_EQ(cloud->kept.size(), 1u);
  EXPECT_EQ(cloud->kept[0], std::vector<std::string>{"doc-1"});

  // When every hint is in the inbox, nothing is sent.
  cloud->hints = {TodoHint{"doc-1", "expense"}};
  fetchAt(std::chrono::seconds(30));
  Clock::pin(kStart + std::chrono::seconds(31));
  s.docInbox().noteSyncRound("b1", true);
  EXPECT_EQ(cloud->kept.size(), 1u);
}

TEST_F(DocInboxTest, ABookNotOpenCountsTheLargerOfItsStoredCountAndItsHints) {
  AppState& s = cloudBook();
  pendingDoc("doc-1");
  pendingDoc("doc-2");
  pendingDoc("doc-3");
  s.docInbox().noteBadge(true);
  EXPECT_EQ(s.docInbox().inboxCount("b1"), 3);
  cloud->hints = {TodoHint{"doc-1", "expense"}};
  fetchAt(std::chrono::seconds(0));
  s.currentBookId = "b2";  // b1's count is now the stored one
  EXPECT_EQ(s.docInbox().inboxCount("b1"), 3);
  cloud->hints = {TodoHint{"a", ""}, TodoHint{"b", ""}, TodoHint{"c", ""}, TodoHint{"d", ""}};
  fetchAt(std::chrono::seconds(20));
  EXPECT_EQ(s.docInbox().inboxCount("b1"), 4);
}

// Stores book b2 as another device left it: its configuration with these members
// and three open documents, one closed one and one of another book.
void storeOtherBook(AppState& s, const std::vector<Person>& members) {
  const Bytes key(32, 0x3c);
  runToEnd(s.store()->saveDeviceWrap("b2", key));
  BookConfigPayload config;
  config.book.id = "b2";
  config.members = members;
  s.store()->writeConfigPayload(key, "b2", config.toJson(), 1);
  auto put = [&](const std::string& id, BookDocStatus status, const std::string& bookId) {
    BookDoc doc;
    doc.id = id;
    doc.bookId = bookId;
    doc.status = status;
    doc.steps = {DocStep{"ap", DocStepType::approve, {}}};
    doc.applicantId = "someone";
    s.store()->putPayload(key, "b2", id, "doc", doc.toJson(), 2);
  };
  put("d-1", BookDocStatus::pending, "b2");
  put("d-2", BookDocStatus::returned, "");
  put("d-3", BookDocStatus::pending, "b2");
  put("d-4", BookDocStatus::done, "b2");
  put("d-5", BookDocStatus::pending, "b9");
}

TEST_F(DocInboxTest, StoredBooksAreCountedFromTheirDocuments) {
  AppState& s = cloudBook();
  Person owner;
  owner.id = s.device.deviceId;
  owner.role = MemberRole::owner;
  storeOtherBook(s, {owner});
  runToEnd(s.docInbox().refreshInboxCounts());
  // d-2 went back to step 0 of its route, where the owner acts as well.
  EXPECT_EQ(s.docInbox().inboxCount("b2"), 3);

  Person stranger;
  stranger.id = "m-else";
  storeOtherBook(s, {stranger});
  runToEnd(s.docInbox().refreshInboxCounts());
  EXPECT_EQ(s.docInbox().inboxCount("b2"), 0);
  storeOtherBook(s, {});
  EXPECT_EQ(resultOf(s.docInbox().countStoredInbox("b2")), 0);
}

}  // namespace
}  // namespace voma::tests
