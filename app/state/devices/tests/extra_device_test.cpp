// Adding a further device to a member or to the owner: the enrolment sent, the
// card bound, the owner's slots and a card moved from a member without entries.
#include <gtest/gtest.h>

#include "state/devices/owner_device_desk.h"
#include "state/members/tests/invite_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Adds further devices to the owner and to the member "m-bee" through addExtraDevice, then
// compares the enrolments recorded by the cloud fake with what the book keeps. An empty word means
// success; otherwise the word names the refusal. Bee starts with dev(1), so the cases use other
// numbers for a free card and dev(1) for one already held. The number is appended as text, so
// dev(2) ends in "e2" and dev(10) in "e10".
std::string dev(int n) { return "d00000000000000e" + std::to_string(n); }

class ExtraDeviceTest : public InviteFixture {
 protected:
  void SetUp() override {
    InviteFixture::SetUp();
    withOwnedBook();
    Person bee;
    bee.id = "m-bee";
    bee.role = MemberRole::member;
    bee.permGroupIds = {"g-staff"};
    bee.devices = std::vector<MemberDevice>{{dev(1), cardOf(dev(1)).payload(), 0}};
    access().members()["b1"].push_back(bee);
  }

  // The lambda captures by reference and is called inside the expression that runs it, so its
  // closure, the word and the request all outlive the coroutine. The word is read unchecked, which
  // needs the coroutine to have finished.
  CloudWord add(ExtraDevice request) {
    std::optional<CloudWord> word;
    runToEnd([&]() -> QCoro::Task<> { word = co_await state->ownerDeviceDesk().addExtraDevice(request); }());
    return *word;
  }
  ExtraDevice forOwner(const std::string& deviceId) {
    return ExtraDevice{kSelfDevice, cardOf(deviceId).payload(), true, std::nullopt, "Tablet", std::nullopt};
  }
  ExtraDevice forBee(const std::string& deviceId) {
    return ExtraDevice{"m-bee", cardOf(deviceId).payload(), false, std::nullopt, "", std::nullopt};
  }
  // Returns a copy, which later calls do not alter; the id must exist, because the result is
  // dereferenced unchecked.
  Person member(const std::string& id) { return *state->members().person(id); }
};

TEST_F(ExtraDeviceTest, AnOwnersDeviceIsEnrolledAsAdminAndRecorded) {
  EXPECT_EQ(add(forOwner(dev(2))), std::nullopt);
  ASSERT_EQ(cloud->enrolments.size(), 1u);
  const Enrolment& sent = cloud->enrolments[0];
  EXPECT_EQ(sent.role, "owner");
  EXPECT_EQ(sent.bookCap, "admin");
  EXPECT_EQ(sent.accountGrants.size(), 2u) << "every account of the book";
  EXPECT_TRUE(sent.groups.empty());
  const Person owner = member(kSelfDevice);
  ASSERT_EQ(owner.boundDevices().size(), 2u);
  EXPECT_EQ(owner.boundDevices()[1].id, dev(2));
  // The same expiry has to appear in the member's device and in the owner device record below,
  // since both describe one enrolment.
  EXPECT_EQ(owner.boundDevices()[1].inviteExpiresAt, 1'900'000'000'123);
  const std::vector<OwnerDevice> records = state->members().ownerDevicesOf("b1");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].cloudId, dev(2));
  EXPECT_EQ(records[0].name, "Tablet");
  EXPECT_EQ(records[0].inviteExpiresAt, 1'900'000'000'123);

  EXPECT_EQ(add(forOwner(dev(2))), std::nullopt) << "the owner's own card again: the enrolment goes again";
  EXPECT_EQ(cloud->enrolments.size(), 2u);
  EXPECT_EQ(member(kSelfDevice).boundDevices().size(), 2u);
  EXPECT_EQ(state->members().ownerDevicesOf("b1").size(), 1u);
}

TEST_F(ExtraDeviceTest, FiveSlotsPerOwnerAndFiveDevicesPerMember) {
  // Four cards, dev(2) to dev(5), join the device the owner already has, which makes five; dev(6)
  // would be the sixth.
  for (int i = 2; i <= 5; ++i) ASSERT_EQ(add(forOwner(dev(i))), std::nullopt) << i;
  EXPECT_EQ(add(forOwner(dev(6))), "full") << "this device and four more fill the owner's slots";
  // Bee holds dev(1), so dev(7) to dev(10) bring her to five and the next card is refused. The
  // owner being full does not count against her.
  for (int i = 7; i <= 10; ++i) ASSERT_EQ(add(forBee(dev(i))), std::nullopt) << i;
  EXPECT_EQ(member("m-bee").boundDevices().size(), 5u);
  EXPECT_EQ(add(forBee("d00000000000000f1")), "full");
}

TEST_F(ExtraDeviceTest, ACardMovesToTheOwnerOnlyFromAMemberWithoutEntries) {
  Tx tx;
  tx.id = "t-bee";
  tx.bookId = "b1";
  tx.memberId = "m-bee";
  // One entry naming Bee is enough to keep her card with her, and the refusal comes before any
  // enrolment is sent.
  state->transactions.push_back(tx);
  EXPECT_EQ(add(forOwner(dev(1))), "has_entries");
  EXPECT_TRUE(cloud->enrolments.empty());
  // With the entry gone the same request succeeds, and the card leaves Bee as it joins the owner,
  // so it is never bound to both.
  state->transactions.clear();
  EXPECT_EQ(add(forOwner(dev(1))), std::nullopt);
  EXPECT_TRUE(member("m-bee").boundDevices().empty());
  EXPECT_TRUE(member(kSelfDevice).ownsDevice(dev(1)));
}

TEST_F(ExtraDeviceTest, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    ExtraDevice request;
    const char* word;
  };
  ExtraDevice ownerWithoutFlag = forOwner(dev(3));
  ownerWithoutFlag.asOwner = false;
  // A valid group of this book is given, so the refusal comes from the missing owner flag and not
  // from the groups.
  ownerWithoutFlag.permGroupIds = std::vector<std::string>{"g-staff"};
  ExtraDevice otherBookGroups = forBee(dev(3));
  otherBookGroups.permGroupIds = std::vector<std::string>{"g-other-book"};
  const Case cases[] = {
      {"no such member", ExtraDevice{"m-nobody", cardOf(dev(3)).payload()}, "invalid"},
      {"the owner without asOwner", ownerWithoutFlag, "invalid"},
      {"a card that does not parse", ExtraDevice{"m-bee", "nonsense"}, "invalid"},
      {"groups of another book", otherBookGroups, "role_required"},
      {"another member holds the card", forBee(dev(1)), "duplicate"},
  };
  // The whole member list is compared, so a refusal that altered another member would show too.
  for (const Case& c : cases) {
    const std::vector<Person> before = state->members().membersOf("b1");
    EXPECT_EQ(add(c.request), std::optional<std::string>(c.word)) << c.what;
    EXPECT_EQ(state->members().membersOf("b1"), before) << c.what;
  }
  EXPECT_TRUE(cloud->enrolments.empty());
  // Comes last because the mode stays changed; dev(3) is still free, so only the local mode stands
  // in the way.
  state->books[0].mode = BookMode::local;
  EXPECT_EQ(add(forBee(dev(3))), "local");
}

}  // namespace
}  // namespace voma::tests
