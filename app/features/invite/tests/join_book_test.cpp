// The join page's work on a stand-in sync client: it waits on no cloud until one
// is picked, takes one invitation per book (the later one), stops at the first
// book that does not finish and keeps it for "Retry", and drops the answer of a
// poll whose cloud was changed meanwhile.
#include <QSignalSpy>

#include "features/invite/join_book.h"
#include "features/shell/voma_scope.h"
#include "state/members/tests/join_cloud_fake.h"
#include "state/tests/ledger_fixture.h"
#include "state/tests/run_to_end.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

// Both saved clouds and the invitations share this pin, so a cloud is told from the other by its
// id and address alone.
const std::string kPin(64, 'b');

// The key is the part a test varies: two invitations for one book stay distinguishable by the key
// the fake cloud is asked to remember.
ClaimedBook invitation(const std::string& bookId, const std::string& url, const std::string& key = "a2V5") {
  ClaimedBook claim;
  claim.bookId = bookId;
  claim.serverUrl = url;
  claim.tlsPin = kPin;
  claim.role = "member";
  claim.memberId = "m-sam";
  claim.deks = {{"header", key}};
  return claim;
}

// The fixture puts the fake in the base fixture's cloud and saves two clouds, c-home before
// c-office. Tests rely on that order when they read clouds() by index or erase the first entry.
// The state is attached last, once it is filled, and each test builds its JoinBook after that.
class JoinBookTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    cloud = joinCloud;
    AppState& s = withBook();
    asOwner();
    s.device = DeviceProfile{"Sam", "VOMA-SSSS-SSSS", "d5a5a5a5a5a5a5a5a"};
    s.savedClouds = {SavedCloud{"c-home", "Home", "https://home.example", kPin, "", ""},
                     SavedCloud{"c-office", "Office", "https://office.example", kPin, "", ""}};
    VomaScope::attach(&s);
  }
  void TearDown() override {
    // Detached before the base fixture tears down, so the scope does not keep pointing at its
    // state.
    VomaScope::attach(nullptr);
    LedgerFixture::TearDown();
  }
  std::shared_ptr<JoinCloud> joinCloud = std::make_shared<JoinCloud>();
};

TEST_F(JoinBookTest, NothingIsPolledUntilACloudIsPicked) {
  JoinBook join;
  // A condition that never holds makes this a plain wait, one poll interval and 300 ms long, so a
  // running timer would have had its chance to tick.
  waitFor([] { return false; }, JoinBook::kPollMs + 300);
  EXPECT_EQ(joinCloud->polls, 0) << "the timer ticked with no cloud chosen";
  EXPECT_FALSE(join.waiting());
  EXPECT_EQ(join.view(), "waiting");
  ASSERT_EQ(join.clouds().size(), 2);
  EXPECT_FALSE(join.clouds()[0].toMap().value("chosen").toBool());
  EXPECT_EQ(join.clouds()[1].toMap().value("subtitle").toString(), "office.example");
}

TEST_F(JoinBookTest, TwoInvitationsForOneBookJoinItOnceWithTheLaterOne) {
  // Same book and address, different keys: the key remembered at the end shows which of the two
  // was taken.
  joinCloud->offered = {invitation("bj", "https://home.example", "Zmlyc3Q="),
                        invitation("bj", "https://home.example", "bGF0ZXI=")};
  JoinBook join;
  QSignalSpy joined(&join, &JoinBook::joined);
  join.select(QStringLiteral("c-home"));
  ASSERT_TRUE(waitFor([&] { return joined.count() == 1; }, 3000));
  EXPECT_EQ(joinCloud->remembered.size(), 1u);
  EXPECT_EQ(joinCloud->remembered["bj"].at("header"), "bGF0ZXI=");
  EXPECT_EQ(state->currentBookId, "bj");
}

TEST_F(JoinBookTest, AFirstBookThatDoesNotFinishStopsThePollAndWaitsForRetry) {
  joinCloud->offered = {invitation("b-first", "https://home.example"), invitation("b-second", "https://home.example")};
  joinCloud->failingBooks = {"b-first"};
  JoinBook join;
  QSignalSpy joined(&join, &JoinBook::joined);
  join.select(QStringLiteral("c-home"));
  ASSERT_TRUE(waitFor([&] { return join.view() == "retry"; }, 3000));
  EXPECT_EQ(joined.count(), 0);
  // The book that did not finish is already in the state, so the retry has something to go on
  // with.
  EXPECT_TRUE(state->bookById("b-first"));
  EXPECT_FALSE(state->bookById("b-second")) << "the second book is not tried in that poll";

  // With the failure lifted the retry can finish. The signal count was still 0 above, so reaching
  // 1 comes from the retry.
  joinCloud->failingBooks.clear();
  join.retry();
  ASSERT_TRUE(waitFor([&] { return joined.count() == 1; }, 3000));
}

TEST_F(JoinBookTest, APollWhoseCloudChangedDropsItsAnswerAndTheNewCloudIsPolled) {
  // The pause keeps the first cloud's answer on its way while the second select runs right after
  // the first.
  joinCloud->pollPause = std::chrono::milliseconds(200);
  joinCloud->offeredAt["https://home.example"] = {invitation("b-home", "https://home.example")};
  joinCloud->offeredAt["https://office.example"] = {invitation("b-office", "https://office.example")};
  JoinBook join;
  QSignalSpy joined(&join, &JoinBook::joined);
  join.select(QStringLiteral("c-home"));
  join.select(QStringLiteral("c-office"));
  ASSERT_TRUE(waitFor([&] { return joined.count() == 1; }, 3000));
  EXPECT_FALSE(state->bookById("b-home")) << "the first cloud's answer came after the change";
  EXPECT_TRUE(state->bookById("b-office"));
  // Both clouds were asked once: the first poll did go out, and only its answer was dropped.
  EXPECT_EQ(joinCloud->polls, 2);
}

TEST_F(JoinBookTest, ACloudRemovedWhileWaitingStopsThePolls) {
  JoinBook join;
  join.select(QStringLiteral("c-home"));
  ASSERT_TRUE(waitFor([&] { return joinCloud->polls == 1; }, 1000));
  // The first saved cloud is c-home, the one being polled. Editing the vector tells nobody, so the
  // notification below is what the page reacts to, and waiting() is checked without any delay
  // after it.
  state->savedClouds.erase(state->savedClouds.begin());
  state->notifyListeners();
  EXPECT_FALSE(join.waiting());
  waitFor([] { return false; }, JoinBook::kPollMs + 300);
  EXPECT_EQ(joinCloud->polls, 1);
}

}  // namespace
}  // namespace voma::tests
