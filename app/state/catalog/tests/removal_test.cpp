// Books leaving this device: nothing is wiped before the user acknowledged the
// notice, and after it nothing of the book is left behind.
#include <QElapsedTimer>
#include <fstream>

#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_lock.h"

namespace voma::tests {
namespace {

// One key wraps every book the tests store. Sharing it is harmless because the checks look for key
// slots by book id and never compare the keys themselves.
const Bytes kKey(32, 0x3c);


// Answers as told and writes down what it was asked.
class FakeCloud : public OfflineCloudSync {
 public:
  // Three answers matter: no value means the device list could not be read, an empty string means
  // there is nobody to hand the book to, so it is deleted on the server, and an id names the
  // device that takes the book over.
  std::optional<std::string> successor = std::string();
  // Empty means the server agreed; a word is the reason it did not.
  CloudWord answer;
  std::vector<std::string> calls;

  QCoro::Task<std::optional<std::string>> successorCloudId(Book book) override {
    calls.push_back("successor " + book.id);
    co_return successor;
  }
  QCoro::Task<CloudWord> leaveBook(Book book, std::string to) override {
    calls.push_back("leave " + book.id + " to " + to);
    co_return answer;
  }
  QCoro::Task<CloudWord> deleteRemote(Book book) override {
    calls.push_back("delete " + book.id);
    co_return answer;
  }
  QCoro::Task<CloudWord> removeDevice(Book book, std::string deviceId) override {
    calls.push_back("remove " + book.id + " " + deviceId);
    co_return answer;
  }
};

// Both calls go into one list so that their order can be checked as well: a wiped book is first
// forgotten, then its cloud memory is cleared.
class RecordingSync : public NoSyncCoordination {
 public:
  std::vector<std::string> calls;
  QCoro::Task<> forgetBook(std::string bookId) override {
    calls.push_back("forget " + bookId);
    co_return;
  }
  QCoro::Task<> clearCloudMemory(std::string bookId) override {
    calls.push_back("clear " + bookId);
    co_return;
  }
};

// A removal started now; it ends when the user acknowledges its notice.
struct Running {
  // Two levels of optional: the outer one is empty until the removal returns, the inner one is
  // empty when it returned without a word. A plain value() on the outer one therefore throws if
  // the removal is still waiting. It is shared because the coroutine writes to it after start()
  // has handed this struct to the test.
  std::shared_ptr<std::optional<CloudWord>> result = std::make_shared<std::optional<CloudWord>>();
  Pending done;
};

// Each test sets up books on disk and in memory, starts a removal that stays suspended, looks at
// the notice it raised, acknowledges it and then checks what is left. withBooks() comes first,
// since it loads the state the other helpers work on; setLock() is the exception and must precede
// it. References to the state go stale at the next withBooks(), which replaces it.
class RemovalTest : public StateFixture {
 protected:
  AppState& loadWithFakes() {
    // Writes still queued by the previous state are finished before it is replaced; otherwise they
    // could land among the data of the state loaded next.
    if (state) runToEnd(state->flushPendingWrites().settled());
    AppStateEnv e = env();
    // The fakes belong to the fixture, not to the state, so a test keeps hold of the same objects
    // and their recorded calls over several loads.
    e.cloud = cloud;
    e.sync = sync;
    // The closure is called and run to its end within one statement. Its captures live in the
    // closure object, which is gone after the semicolon, so the coroutine must not outlast it.
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    return *state;
  }

  // Books written to the vault with their keys, the cover file and a lock entry;
  // the first is current and loaded.
  AppState& withBooks(const std::vector<std::string>& ids) {
    setPref("data_rev", 2);
    Json list = Json::array();
    for (const std::string& id : ids) list.push_back(Json{{"id", id}, {"name", "Name " + id}, {"mode", "local"}});
    setPref("book_catalog", QString::fromStdString(Json{{"currentBookId", ids[0]}, {"books", list}}.dump()));
    openVault();  // books named by the catalog live in a vault
    AppState& s = loadWithFakes();
    for (const std::string& id : ids) {
      // The key is stored before the book and its entry are written, since a write for a book
      // without a key stores no row.
      runToEnd(s.store()->saveDeviceWrap(id, kKey));
      const auto cover = paths.documentsDir / "book_covers" / (id + ".png");
      std::filesystem::create_directories(cover.parent_path());
      // The stream is a temporary, so the file is closed and complete before the next statement.
      std::ofstream(cover) << "png";
      for (Book& row : s.books) {
        if (row.id == id) row.coverPath = cover.string();
      }
      // Every book counts as loaded while it is written, with its members in memory. After the
      // loop the mark is taken from all but the first; their members and entries stay in memory.
      access().loaded().insert(id);
      access().members()[id] = {ownMember()};
      s.transactions.push_back(Tx::fromJson(Json{{"id", "t-" + id}, {"bookId", id}, {"happenedAt", 0}}));
      runToEnd(s.persistBook(id));
      runToEnd(s.persistTxRows(id));
    }
    std::erase_if(access().loaded(), [&](const std::string& id) { return id != ids[0]; });
    for (const std::string& id : ids) access().bookActor()[id] = s.device.deviceId;
    access().saveActors();
    // Whatever the setup itself triggered is dropped, so the list later holds only calls made by
    // the removal.
    sync->calls.clear();
    return s;
  }

  // Takes the device id from the loaded state, so it can only be used after a load. A test that
  // changes the device id afterwards leaves the old one in the stored record.
  Person ownMember(MemberRole role = MemberRole::owner) {
    Person self;
    self.id = state->device.deviceId;
    self.role = role;
    return self;
  }

  // A cloud book "c1" stored in the vault, not loaded, this device holding the role.
  void storedCloudBook(MemberRole role) {
    AppState& s = *state;
    Book book = Book::fromJson(Json{{"id", "c1"}, {"name", "Club"}, {"mode", "private"}});
    book.serverUrl = "https://sync.example";
    book.tlsPin = "pin";
    s.books.push_back(book);
    runToEnd(s.store()->saveDeviceWrap("c1", kKey));
    access().loaded().insert("c1");
    access().members()["c1"] = {ownMember(role)};
    runToEnd(s.persistBook("c1"));
    access().loaded().erase("c1");
    access().members().erase("c1");
  }

  // A lock entry for the book, read by the next load.
  void setLock(const std::string& id) {
    setPref("book_locks", QString::fromStdString(Json{{id, Json{{"on", true}, {"grace", 30}}}}.dump()));
  }

  // The removal is copied into the coroutine because start() returns while it is still waiting for
  // the acknowledgement. What the removal itself refers to, such as the state, must live until it
  // ends.
  Running start(std::function<QCoro::Task<CloudWord>()> removal) {
    Running running;
    running.done = Pending::start([result = running.result, removal]() -> QCoro::Task<> {
      *result = co_await removal();
    });
    return running;
  }

  // Flush pending writes before calling this, or a queued write could change the answer
  // afterwards. Each place has its own expectation, none of which stops the others, so one run
  // names every leftover.
  bool nothingLeftOf(const std::string& id) {
    AppState& s = *state;
    const bool rows = s.store()->revisionMarks(id) != RevisionMarks{} || !s.store()->payloadIds(id, "tx").empty();
    const bool keySlots = secrets->entries().contains("bmk_" + id) || secrets->entries().contains("abmk_" + id);
    const bool cover = std::filesystem::exists(paths.documentsDir / "book_covers" / (id + ".png"));
    // The id is searched as plain text here and in the actors, so no test id may be part of
    // another: "b1" would also be found in "b10".
    const bool locks = pref("book_locks").contains(QString::fromStdString(id));
    const bool actor = pref("voma_book_actor").contains(QString::fromStdString(id));
    // The quotes make this match a whole JSON string: "b1" is found as an id but not inside the
    // name "Name b1".
    const bool catalog = pref("book_catalog").contains(QString::fromStdString("\"" + id + "\""));
    const bool memory = s.bookById(id) || !s.members().membersOf(id).empty() ||
                        std::any_of(s.transactions.begin(), s.transactions.end(),
                                    [&](const Tx& tx) { return tx.bookId == id; });
    EXPECT_FALSE(rows) << "vault rows";
    EXPECT_FALSE(keySlots) << "key slots";
    EXPECT_FALSE(cover) << "cover";
    EXPECT_FALSE(locks) << "lock entry";
    EXPECT_FALSE(catalog) << "catalog";
    EXPECT_FALSE(actor) << "actor";
    EXPECT_FALSE(memory) << "memory: book " << (s.bookById(id) != nullptr) << ", members "
                         << s.members().membersOf(id).size() << ", entries "
                         << std::count_if(s.transactions.begin(), s.transactions.end(),
                                          [&](const Tx& tx) { return tx.bookId == id; });
    return !(rows || keySlots || cover || locks || catalog || memory || actor);
  }

  std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
};

TEST_F(RemovalTest, DeletingABookReturnsOnlyAfterTheAcknowledgementAndLeavesNothing) {
  setLock("b1");
  AppState& s = withBooks({"b1", "b2"});
  runToEnd(s.flushPendingWrites());
  // Without this the later check for a missing lock entry could pass simply because the entry
  // never got there.
  ASSERT_TRUE(pref("book_locks").contains("b1"));
  const int serial = s.catalog().removalSerial();

  Running deleting = start([&] { return s.catalog().deleteBookHere("b1"); });
  // Gives the removal a chance to run on, so that the next line shows it is waiting for the user
  // and not merely for the event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(deleting.done.isDone());
  EXPECT_EQ(s.catalog().pendingRemovedBook(), (RemovedBookNotice{"b1", BookFeedbackKind::deleted, "Name b1"}));
  EXPECT_TRUE(s.bookById("b1")) << "nothing goes before the acknowledgement";
  EXPECT_EQ(s.catalog().removalSerial(), serial);

  runToEnd(s.catalog().acknowledgeRemovedBook("b2"));  // no notice for it: nothing happens
  EXPECT_TRUE(s.bookById("b2"));
  runToEnd(s.catalog().acknowledgeRemovedBook("b1"));
  ASSERT_TRUE(deleting.done.isDone());
  // The outer value is there because the removal returned; the empty word inside it means success.
  EXPECT_EQ(deleting.result->value(), CloudWord());
  EXPECT_FALSE(s.catalog().pendingRemovedBook());
  EXPECT_EQ(s.catalog().removalSerial(), serial + 1);
  EXPECT_EQ(s.currentBookId, "b2") << "the next catalog book becomes current";
  QElapsedTimer opening;
  // Opening the next book goes on after the acknowledgement has returned, so events are pumped
  // until it is ready. The limit of 5000 ms turns a book that never opens into a failed
  // expectation instead of a hang.
  opening.start();
  while (!s.bookContentsReady("b2") && opening.elapsed() < 5000) QCoreApplication::processEvents();
  EXPECT_TRUE(s.bookContentsReady("b2")) << "and is opened";
  runToEnd(s.flushPendingWrites());
  EXPECT_TRUE(nothingLeftOf("b1"));
  // The exact list also shows that nothing was forgotten or cleared for b2.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"forget b1", "clear b1"}));
  EXPECT_TRUE(secrets->entries().contains("bmk_b2"));
  EXPECT_TRUE(std::filesystem::exists(paths.documentsDir / "book_covers" / "b2.png"));

  // With the last book gone there is no successor, and the current id becomes empty.
  Running last = start([&] { return s.catalog().deleteBookHere("b2"); });
  runToEnd(s.catalog().acknowledgeRemovedBook("b2"));
  EXPECT_TRUE(last.done.isDone());
  EXPECT_EQ(s.currentBookId, "");
  EXPECT_TRUE(s.books.empty());
}

TEST_F(RemovalTest, NoticesComeOneAtATimeInOrderAndASecondReportKeepsTheFirst) {
  AppState& s = withBooks({"b1", "b2", "b3"});
  Running first = start([&] { return s.catalog().deleteBookHere("b2"); });
  // Reported without a kind, which counts as left. The later report of b3 as deleted does not
  // change that, just as b2 stays deleted after being reported as left.
  s.catalog().reportRemovedBook("b3");
  s.catalog().reportRemovedBook("b2", BookFeedbackKind::left);
  s.catalog().reportRemovedBook("b3", BookFeedbackKind::deleted);
  s.catalog().reportRemovedBook("unknown");
  EXPECT_EQ(s.catalog().pendingRemovedBook(), (RemovedBookNotice{"b2", BookFeedbackKind::deleted, "Name b2"}));
  runToEnd(s.catalog().acknowledgeRemovedBook("b2"));
  EXPECT_TRUE(first.done.isDone());
  EXPECT_EQ(s.catalog().pendingRemovedBook(), (RemovedBookNotice{"b3", BookFeedbackKind::left, "Name b3"}));
  // b3 was only reported, no removal was started for it, yet acknowledging its notice wipes it
  // too: of three books one remains.
  runToEnd(s.catalog().acknowledgeRemovedBook("b3"));
  EXPECT_FALSE(s.catalog().pendingRemovedBook());
  EXPECT_EQ(s.books.size(), 1u);
}

TEST_F(RemovalTest, AFailingWipeStillReleasesTheRemovalAndRunsEveryStep) {
  AppState& s = withBooks({"b1", "b2"});
  runToEnd(s.flushPendingWrites());
  Running deleting = start([&] { return s.catalog().deleteBookHere("b1"); });
  // Switched on only after the removal has started and the setup writes are flushed, so the
  // failure meets the wipe. It is switched off again before the checks.
  secrets->setFailing(true);
  std::string failure;
  try {
    runToEnd(s.catalog().acknowledgeRemovedBook("b1"));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  secrets->setFailing(false);
  // The error reaches whoever acknowledged, while the removal itself still returns. The checks
  // below cover the steps that do not need the key store.
  EXPECT_NE(failure.find("key slot"), std::string::npos) << failure;
  EXPECT_TRUE(deleting.done.isDone()) << "the removal returns all the same";
  EXPECT_FALSE(s.catalog().pendingRemovedBook());
  EXPECT_FALSE(s.bookById("b1"));
  EXPECT_TRUE(s.store()->payloadIds("b1", "tx").empty()) << "the rows went although the key store failed";
  EXPECT_FALSE(std::filesystem::exists(paths.documentsDir / "book_covers" / "b1.png"));
}

TEST_F(RemovalTest, DeletingACloudBookGoesThroughTheServerFirst) {
  struct Case {
    const char* name;
    MemberRole role;
    bool localOnly;
    std::optional<std::string> successor;
    CloudWord answer;
    // A word here means the deletion ends at once with it and raises no notice.
    CloudWord result;  // none: removed
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"not the owner", MemberRole::admin, false, "", {}, "forbidden", {}},
      {"not the owner, here only", MemberRole::admin, true, "", {}, std::nullopt, {}},
      {"device list unreadable", MemberRole::owner, false, std::nullopt, {}, "connect", {"successor c1"}},
      {"handed over", MemberRole::owner, false, "d0123456789abcdef", {}, std::nullopt,
       {"successor c1", "leave c1 to d0123456789abcdef"}},
      {"deleted on the server", MemberRole::owner, false, "", {}, std::nullopt, {"successor c1", "delete c1"}},
      {"no server address", MemberRole::owner, false, "", "missing_server", "connect", {"successor c1", "delete c1"}},
      {"server refuses", MemberRole::owner, false, "", "forbidden", "forbidden", {"successor c1", "delete c1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    withBooks({"b1"});
    // Taken after withBooks(), which has just replaced the state of the previous case.
    AppState& s = *state;
    storedCloudBook(c.role);
    cloud->calls.clear();
    cloud->successor = c.successor;
    cloud->answer = c.answer;
    Running deleting = start([&] { return s.catalog().deleteBookHere("c1", c.localOnly); });
    // Compared before any acknowledgement and without running the event loop: the server is asked
    // first and the notice comes after. For "handed over" the successor id turns the second call
    // into a leave; with an empty successor it is a delete. "missing_server" comes back to the
    // caller as "connect", while "forbidden" is passed on unchanged.
    EXPECT_EQ(cloud->calls, c.calls);
    if (c.result) {
      ASSERT_TRUE(deleting.done.isDone());
      EXPECT_EQ(deleting.result->value(), c.result);
      EXPECT_FALSE(s.catalog().pendingRemovedBook()) << "a refused deletion changes nothing";
      EXPECT_TRUE(s.bookById("c1"));
      continue;
    }
    EXPECT_EQ(s.catalog().pendingRemovedBook()->bookId, "c1");
    runToEnd(s.catalog().acknowledgeRemovedBook("c1"));
    EXPECT_EQ(deleting.result->value(), CloudWord());
    EXPECT_FALSE(s.bookById("c1"));
  }
}

TEST_F(RemovalTest, TheLoadedStateAsksTheBooksOwnServerAndAnUnreachableOneIsAConnectionFailure) {
  withBooks({"b1"});
  runToEnd(state->flushPendingWrites().settled());
  // Loaded with the fixture's own environment, without the fakes, so the request is really
  // attempted.
  AppStateEnv e = env();
  runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
  storedCloudBook(MemberRole::owner);
  // Changed only on the book in memory; the record in the vault keeps the address it was stored
  // with.
  state->books.back().serverUrl = "https://127.0.0.1:1";  // nothing listens there
  Running deleting = start([&] { return state->catalog().deleteBookHere("c1"); });
  // A real connection attempt needs the event loop, unlike the fakes, which answer at once. The
  // removal ends without an acknowledgement because it fails before any notice is raised.
  runToEnd(deleting.done.settled());
  EXPECT_EQ(deleting.result->value(), CloudWord("connect"));
  EXPECT_TRUE(state->bookById("c1"));
}

TEST_F(RemovalTest, TheOwnerCannotLeaveEvenWhenTheBookIsNotOpen) {
  AppState& s = withBooks({"b1"});
  EXPECT_EQ(resultOf(s.catalog().leaveJoinedBook("b1")), CloudWord("forbidden")) << "a local book is deleted, not left";
  EXPECT_EQ(resultOf(s.catalog().leaveJoinedBook("none")), CloudWord("missing"));
  EXPECT_EQ(resultOf(s.catalog().deleteBookHere("none")), CloudWord("missing"));

  storedCloudBook(MemberRole::owner);
  // The book must not be loaded, so that the refusal can only rest on the role stored in the
  // vault.
  ASSERT_FALSE(access().loaded().contains("c1"));
  EXPECT_EQ(resultOf(s.catalog().leaveJoinedBook("c1")), CloudWord("forbidden"));
  s.device.deviceId = "d0123456789abcdef";  // the stored record still says "p-me"
  EXPECT_EQ(resultOf(s.catalog().leaveJoinedBook("c1")), CloudWord("forbidden"));
  EXPECT_FALSE(s.catalog().pendingRemovedBook());

  // A book whose configuration cannot be read is not left on a guess.
  access().bmkCache().erase("c1");
  // The key has to go from both the cache and the device slot; either one could still open the
  // stored record. The answer is then "locked" rather than a guess about the role.
  runToEnd(s.store()->deleteDeviceWrap("c1"));
  EXPECT_EQ(resultOf(s.catalog().leaveJoinedBook("c1")), CloudWord("locked"));
  // Covers every attempt above: all were refused on this device, before the server was asked.
  EXPECT_TRUE(cloud->calls.empty());
}

TEST_F(RemovalTest, AMemberLeavesAfterTellingTheServerWhateverItAnswers) {
  AppState& s = withBooks({"b1"});
  storedCloudBook(MemberRole::member);
  cloud->answer = "network";
  s.device.deviceId = "d0123456789abcdef";  // bound since: the stored "p-me" is this device
  // The server's "network" does not stop the leave, because the book is not open. The request
  // carries the new device id, although the stored member still has the old one.
  Running leaving = start([&] { return s.catalog().leaveJoinedBook("c1"); });
  EXPECT_FALSE(leaving.done.isDone());
  EXPECT_EQ(s.catalog().pendingRemovedBook(), (RemovedBookNotice{"c1", BookFeedbackKind::left, "Club"}));
  runToEnd(s.catalog().acknowledgeRemovedBook("c1"));
  EXPECT_EQ(leaving.result->value(), CloudWord("left"));
  EXPECT_EQ(cloud->calls, std::vector<std::string>{"remove c1 d0123456789abcdef"});

  // Leaving here only never asks the server.
  storedCloudBook(MemberRole::owner);
  cloud->calls.clear();
  // The second argument keeps the leave on this device. It also lifts the ban on owners: the same
  // role is refused without it.
  Running local = start([&] { return s.catalog().leaveJoinedBook("c1", true); });
  runToEnd(s.catalog().acknowledgeRemovedBook("c1"));
  EXPECT_EQ(local.result->value(), CloudWord("left"));
  EXPECT_TRUE(cloud->calls.empty());
}

// In the open book the device is taken off its member, as the member page takes
// it: the server must agree first. A member that only carries this device's id,
// its devices all taken off, leaves as from a closed book, whatever the server says.
TEST_F(RemovalTest, LeavingTheOpenBookTakesThisDeviceOffItsMemberOnTheServerFirst) {
  const std::string self = "d0123456789abcdef";
  Person owner;
  owner.id = "d0000000000000001";
  owner.role = MemberRole::owner;
  Person holder;
  holder.id = "m-7";
  holder.role = MemberRole::member;
  // This device is the second of two, so a successful leave concerns one device and not the whole
  // member.
  holder.devices = std::vector<MemberDevice>{{"d0000000000000002", "VOMA-AAAA-BBBB", 0}, {self, "VOMA-CCCC-DDDD", 0}};
  Person namedOnly;
  namedOnly.id = self;
  namedOnly.role = MemberRole::member;
  namedOnly.devices = std::vector<MemberDevice>{};  // its devices were all taken off
  struct Case {
    const char* name;
    std::vector<Person> members;
    CloudWord answer;
    CloudWord result;  // none: the notice waits for the user
  };
  const std::vector<Case> cases = {
      {"the server refuses", {owner, holder}, "network", "network"},
      {"the server agrees", {owner, holder}, std::nullopt, std::nullopt},
      {"a member that holds no device", {owner, namedOnly, holder}, "network", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState& s = withBooks({"b1"});
    s.device.deviceId = self;
    Book book = Book::fromJson(Json{{"id", "c1"}, {"name", "Club"}, {"mode", "private"}});
    book.serverUrl = "https://sync.example";
    book.tlsPin = "pin";
    s.books.push_back(book);
    runToEnd(s.store()->saveDeviceWrap("c1", kKey));
    // The book is open: marked loaded, members in memory and current. Unlike in storedCloudBook()
    // the members are not written, so the decision rests on those in memory.
    access().loaded().insert("c1");
    access().members()["c1"] = c.members;
    s.currentBookId = "c1";
    cloud->calls.clear();
    cloud->answer = c.answer;

    Running leaving = start([&] { return s.catalog().leaveJoinedBook("c1"); });
    // The request is the same in all three cases; only the weight of the answer differs. In the
    // third, one member matches by id and another lists the device, and the refusal is still
    // ignored.
    EXPECT_EQ(cloud->calls, std::vector<std::string>{"remove c1 " + self});
    if (c.result) {
      ASSERT_TRUE(leaving.done.isDone());
      EXPECT_EQ(leaving.result->value(), c.result);
      EXPECT_FALSE(s.catalog().pendingRemovedBook()) << "a refused leave keeps the book";
      // The holder is last in the refused case, so back() is the member whose devices must both
      // still be there.
      EXPECT_EQ(s.members().membersOf("c1").back().devices, holder.devices);
      continue;
    }
    EXPECT_EQ(s.catalog().pendingRemovedBook(), (RemovedBookNotice{"c1", BookFeedbackKind::left, "Club"}));
    runToEnd(s.catalog().acknowledgeRemovedBook("c1"));
    EXPECT_EQ(leaving.result->value(), CloudWord("left"));
    EXPECT_FALSE(s.bookById("c1"));
  }
}

TEST_F(RemovalTest, TheAppLockWipeRemovesEveryBookTheSameWay) {
  setLock("b1");
  AppState& s = withBooks({"b1", "b2"});
  runToEnd(s.flushPendingWrites());
  // This wipe needs no notice and no acknowledgement. Only b1 has a lock entry, so the two books
  // differ in what has to be removed.
  runToEnd(s.appLock().wipe());
  runToEnd(s.flushPendingWrites());
  EXPECT_TRUE(s.books.empty());
  EXPECT_TRUE(nothingLeftOf("b1"));
  EXPECT_TRUE(nothingLeftOf("b2"));
}

// A write of a removed book's entry that comes after the wipe (queued meanwhile,
// or tried again) finds no key: it neither makes the key slot again nor stores a row.
TEST_F(RemovalTest, AWriteAfterTheWipeLeavesNoKeyAndNoRow) {
  struct Case {
    const char* name;
    bool appLockWipe;
    bool gone;
  };
  const Case cases[] = {
      {"entry after an acknowledged deletion", false, false},
      {"deleted marker after an acknowledged deletion", false, true},
      {"entry after the app-lock wipe", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState& s = withBooks({"b1", "b2"});
    runToEnd(s.flushPendingWrites());
    // Built before the removal but never put into the state, so only the late write could bring it
    // to the vault.
    const Tx late = Tx::fromJson(Json{{"id", "t-late"}, {"bookId", "b1"}, {"happenedAt", 0}});
    if (c.appLockWipe) {
      runToEnd(s.appLock().wipe());
    } else {
      Running deleting = start([&] { return s.catalog().deleteBookHere("b1"); });
      runToEnd(s.catalog().acknowledgeRemovedBook("b1"));
      // The wipe must be complete here, or the write below would not be a late one.
      ASSERT_TRUE(deleting.done.isDone());
    }
    // The deleted marker is a write as well, so it is held to the same rule as a stored entry.
    runToEnd(c.gone ? s.forgetTx(late) : s.persistTx(late));
    // The write is pushed through before the check; a write still in the queue would make the
    // check pass without proving anything.
    runToEnd(s.flushPendingWrites());
    EXPECT_TRUE(nothingLeftOf("b1"));
  }
}

}  // namespace
}  // namespace voma::tests
