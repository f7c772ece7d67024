// Joining a book from a claimed invite package, with a stand-in sync client: what
// the catalog, the members, the groups and the actor hold afterwards, and when
// the join counts as done.
#include <gtest/gtest.h>

#include "state/members/book_join.h"
#include "state/members/tests/join_cloud_fake.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"
#include "state/profile/app_profile.h"
#include "state/catalog/book_opening.h"

namespace voma::tests {
namespace {

PermissionGroup group(const std::string& id, const std::string& bookId) {
  PermissionGroup g;
  g.id = id;
  g.bookId = bookId;
  g.name = id;
  return g;
}

// The group id "g-claimed" differs from the seeded "g-stale", which lets a test tell replaced
// groups from kept ones. The claim names neither a book name nor a currency.
ClaimedBook claimFor(const std::string& role, const std::string& memberId = "m-sam") {
  ClaimedBook claim;
  claim.bookId = "bj";
  claim.serverUrl = "https://sync.example";
  claim.tlsPin = std::string(64, 'b');
  claim.role = role;
  claim.memberId = memberId;
  claim.accounts = {{"read", "acc-9"}};
  claim.deks = {{"header", "a2V5"}, {"acc-9", "a2V5"}};
  claim.groups = {group("g-claimed", "bj")};
  return claim;
}

class BookJoinTest : public LedgerFixture {
 protected:
  // The base SetUp runs first, so this assignment to `cloud` is the one in place when a test loads
  // its state.
  void SetUp() override {
    LedgerFixture::SetUp();
    cloud = joinCloud;
  }

  // Builds a fresh state on every call, so a loop can call it once per case without earlier joins
  // showing through in memory.
  AppState& withDevice() {
    // In a loop the previous state is still alive here. Its pending writes are run to their end
    // before reset destroys it, so none is left under way while the next state loads.
    if (state) runToEnd(state->flushPendingWrites().settled());
    state.reset();
    AppState& s = withBook();
    asOwner();
    // The third value is the device id. It is expected later as the member's bound device, and as
    // the member id when a claim carries none.
    s.device = DeviceProfile{"Sam", "VOMA-SSSS-SSSS", "d5a5a5a5a5a5a5a5a"};
    // A group for "bj" exists before the book does, so a join has something to replace and a
    // refused join has something to leave alone.
    access().groups().push_back(group("g-stale", "bj"));
    access().groups().push_back(group("g-home", "b1"));
    return s;
  }

  bool accept(ClaimedBook claim) { return resultOf(state->bookJoin().acceptInvite(std::move(claim))); }

  // Keeps the stored order and any duplicates, so comparing with a one-element list also catches a
  // leftover group.
  std::vector<std::string> groupIds(const std::string& bookId) const {
    std::vector<std::string> ids;
    for (const PermissionGroup& g : AppStateTestAccess{*state}.groups()) {
      if (g.bookId == bookId) ids.push_back(g.id);
    }
    return ids;
  }

  std::shared_ptr<JoinCloud> joinCloud = std::make_shared<JoinCloud>();
};

TEST_F(BookJoinTest, ANewBookEntersWithThisDeviceAsItsOnlyMemberAndOpens) {
  AppState& s = withDevice();
  ASSERT_TRUE(accept(claimFor("member")));
  const Book* joined = s.bookById("bj");
  ASSERT_TRUE(joined);
  // The claim gives no name or currency, so these are the values the join itself puts into a book
  // it creates.
  EXPECT_EQ(joined->name, "账本");
  EXPECT_EQ(joined->baseCurrency, "CNY");
  EXPECT_EQ(joined->mode, BookMode::private_);
  EXPECT_EQ(joined->serverUrl, "https://sync.example");
  EXPECT_EQ(joined->tlsPin, std::string(64, 'b'));
  EXPECT_FALSE(joined->cloudInitializing);
  EXPECT_EQ(s.currentBookId, "bj");
  EXPECT_TRUE(s.bookContentsReady("bj"));
  EXPECT_FALSE(s.opening().openingBookId());

  const std::vector<Person> members = s.members().membersOf("bj");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].id, "m-sam");
  // Checked first because two empty names would pass the comparison with the profile on the next
  // line.
  EXPECT_FALSE(members[0].name.empty());
  EXPECT_EQ(members[0].name, s.profile().name());
  EXPECT_EQ(members[0].role, MemberRole::member);
  EXPECT_EQ(members[0].permGroupIds, std::vector<std::string>{"g-claimed"});
  EXPECT_EQ(members[0].grantedAccountIds, std::vector<std::string>{"acc-9"});
  ASSERT_EQ(members[0].boundDevices().size(), 1u);
  EXPECT_EQ(members[0].boundDevices()[0].id, "d5a5a5a5a5a5a5a5a");
  EXPECT_EQ(s.members().meOf("bj").id, "m-sam");
  EXPECT_EQ(access().bookActor()["bj"], "m-sam");
  // The claimed groups replace what this device knew of the book's.
  EXPECT_EQ(groupIds("bj"), std::vector<std::string>{"g-claimed"});
  // The accepted claim was moved away, so the expected keys come from a second, identical claim.
  EXPECT_EQ(joinCloud->remembered["bj"], claimFor("member").deks);
  EXPECT_GE(joinCloud->rounds, 1);
}

TEST_F(BookJoinTest, TheClaimedRoleAndMemberIdDecideThisDevicesMember) {
  struct Case {
    std::string role;
    std::string memberId;
    MemberRole expected;
    std::string expectedId;
    bool groupsReplaced;
  };
  // "admin" is not taken over as a role and ends up as member. An empty member id falls back to
  // the device id. The owner row keeps "g-stale" and gets no permission groups, while the other
  // rows swap in "g-claimed".
  const Case cases[] = {
      {"viewer", "m-1", MemberRole::viewer, "m-1", true},
      {"owner", "m-1", MemberRole::owner, "m-1", false},
      {"admin", "m-1", MemberRole::member, "m-1", true},
      {"member", "", MemberRole::member, "d5a5a5a5a5a5a5a5a", true},
  };
  for (const Case& c : cases) {
    AppState& s = withDevice();
    ASSERT_TRUE(accept(claimFor(c.role, c.memberId))) << c.role;
    const Person me = s.members().membersOf("bj").at(0);
    EXPECT_EQ(me.role, c.expected) << c.role;
    EXPECT_EQ(me.id, c.expectedId) << c.role;
    EXPECT_EQ(access().bookActor()["bj"], c.expectedId) << c.role;
    EXPECT_EQ(me.permGroupIds.empty(), !c.groupsReplaced) << c.role;
    const std::vector<std::string> expectedGroups{c.groupsReplaced ? "g-claimed" : "g-stale"};
    EXPECT_EQ(groupIds("bj"), expectedGroups) << c.role;
  }
}

TEST_F(BookJoinTest, ABookAlreadyHeldIsTakenOnlyWhenItIsACloudBookOnTheClaimsServerAndPin) {
  struct Case {
    const char* why;
    BookMode mode;
    std::string serverUrl;
    std::string pin;
    bool taken;
  };
  const std::string pin(64, 'b');
  // In the first row the trailing slash, the "SHA256:" prefix and the capital letters must not
  // count as differences. The other rows each fail on the mode, the server or the pin.
  const Case cases[] = {
      {"the same cloud, pin written otherwise", BookMode::private_, "https://sync.example/", "SHA256:" + std::string(64, 'B'),
       true},
      {"a local book", BookMode::local, "", "", false},
      {"a local book naming that server", BookMode::local, "https://sync.example", pin, false},
      {"a cloud book on another server", BookMode::private_, "https://other.example", pin, false},
      {"a cloud book under another pin", BookMode::private_, "https://sync.example", std::string(64, 'c'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    AppState& s = withDevice();
    Book known;
    known.id = "bj";
    known.name = "Club";
    known.baseCurrency = "EUR";
    known.nameAt = 77;
    known.mode = c.mode;
    // An empty string in a row leaves the field at its default instead of storing an empty value.
    if (!c.serverUrl.empty()) known.serverUrl = c.serverUrl;
    if (!c.pin.empty()) known.tlsPin = c.pin;
    known.serverKey = "key-1";
    s.books.push_back(known);
    const std::vector<Book> before = s.books;
    const std::vector<Person> membersBefore = s.members().membersOf("bj");
    const std::vector<std::string> groupsBefore = groupIds("bj");
    EXPECT_EQ(accept(claimFor("member")), c.taken);
    const Book* held = s.bookById("bj");
    ASSERT_TRUE(held);
    // A join that is taken updates the held entry in place, so there is never a second "bj".
    EXPECT_EQ(std::count_if(s.books.begin(), s.books.end(), [](const Book& b) { return b.id == "bj"; }), 1);
    EXPECT_EQ(held->name, "Club");
    EXPECT_EQ(held->baseCurrency, "EUR");
    EXPECT_EQ(held->serverKey, "key-1");
    if (c.taken) {
      EXPECT_EQ(held->serverUrl, "https://sync.example");
      EXPECT_EQ(s.currentBookId, "bj");
    } else {
      EXPECT_EQ(s.books, before) << "the book stays as it was";
      EXPECT_EQ(s.members().membersOf("bj"), membersBefore);
      EXPECT_EQ(groupIds("bj"), groupsBefore);
      EXPECT_EQ(s.currentBookId, "b1");
      EXPECT_TRUE(joinCloud->remembered.empty()) << "no keys were installed";
    }
    joinCloud->remembered.clear();
  }
}

TEST_F(BookJoinTest, PackagesForAnotherPinOrNamingABookHeldHereAreNotOffered) {
  AppState& s = withDevice();
  ClaimedBook fits = claimFor("member");
  ClaimedBook otherPin = claimFor("member");
  otherPin.bookId = "b-other-pin";
  otherPin.tlsPin = std::string(64, 'c');
  ClaimedBook namesLocal = claimFor("owner");
  namesLocal.bookId = "b1";  // this device's own local book
  joinCloud->offered = {otherPin, namesLocal, fits};
  const std::vector<Book> before = s.books;
  const std::vector<ClaimedBook> offered = resultOf(s.bookJoin().pendingInvites("https://sync.example", std::string(64, 'b')));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].bookId, "bj");
  EXPECT_EQ(s.books, before);
}

TEST_F(BookJoinTest, ABookWithChangesWaitingToBeSentIsLeftAlone) {
  AppState& s = withDevice();
  Book known;
  known.id = "bj";
  known.name = "Club";
  known.mode = BookMode::private_;
  known.serverUrl = "https://old.example";
  known.tlsPin = std::string(64, 'c');
  s.books.push_back(known);
  // The server cannot be reached, so the queued key stays.
  joinCloud->report.status = "connect";
  // With a status set, JoinCloud hands the queue keys it was given back as failed.
  outbox->enqueue("bj", {"tx:t-1"});
  const std::vector<Book> books = s.books;
  EXPECT_FALSE(accept(claimFor("member")));
  EXPECT_EQ(s.books, books);
  EXPECT_EQ(groupIds("bj"), std::vector<std::string>{"g-stale"});
  EXPECT_TRUE(s.members().membersOf("bj").empty());
  EXPECT_EQ(s.currentBookId, "b1");
  EXPECT_TRUE(joinCloud->remembered.empty());
}

TEST_F(BookJoinTest, AFirstSyncThatFailsOrLeavesThePullAwaitedIsNoJoinButTheBookStays) {
  struct Case {
    const char* name;
    std::function<void(JoinCloud&)> arrange;
  };
  const Case cases[] = {
      {"a failed round", [](JoinCloud& c) { c.report.status = "connect"; }},
      {"the book removed", [](JoinCloud& c) { c.report.removed = true; }},
      {"the first pull still awaited", [](JoinCloud& c) { c.stillAwaiting = true; }},
  };
  for (const Case& c : cases) {
    joinCloud = std::make_shared<JoinCloud>();
    cloud = joinCloud;
    c.arrange(*joinCloud);
    AppState& s = withDevice();
    // False here means only that the first sync did not complete. The book, its single member and
    // the switch to it are already in place and are not rolled back.
    EXPECT_FALSE(accept(claimFor("member"))) << c.name;
    EXPECT_TRUE(s.bookById("bj")) << c.name;
    EXPECT_EQ(s.currentBookId, "bj") << c.name;
    EXPECT_EQ(s.members().membersOf("bj").size(), 1u) << c.name;
  }
}

TEST_F(BookJoinTest, AFailureEndsTheJoinWithOnlyTheFailuresTypeInTheLog) {
  joinCloud->failRemember = true;
  AppState& s = withDevice();
  // Qt takes the handler as a plain function pointer, so the lambda can capture nothing and must
  // write to static storage, which is emptied before use.
  static std::vector<std::string> lines;
  lines.clear();
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.push_back(text.toStdString()); });
  const bool joined = accept(claimFor("member"));
  // Put back before the checks, so an ASSERT that leaves the test early cannot leave the handler
  // installed.
  qInstallMessageHandler(before);
  EXPECT_FALSE(joined);
  EXPECT_FALSE(s.opening().openingBookId());
  // Keys are remembered before the first round, so a failure there means no round is tried.
  EXPECT_EQ(joinCloud->rounds, 0);
  const auto failure = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("voma accept invite bj failed ");
  });
  ASSERT_NE(failure, lines.end());
  EXPECT_EQ(failure->find("secure store"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace voma::tests
