// Inviting a device into a cloud book: the plan (capabilities, accounts, groups,
// role, member id, auth code), the refusals, and the member added afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "state/members/tests/invite_fixture.h"
#include "state/members/book_members.h"
#include "state/members/member_invites.h"

namespace voma::tests {
namespace {

// Takes an invite through its stages on a fixture whose owned cloud book is "b1": enrollPlan turns
// a choice into capabilities, role and member id, invite sends the enrolment, and addDeviceMember
// stores the person afterwards. The fixture's cloud object records what was sent in enrolments,
// and its answer and expiresAtMs steer what comes back. withOwnedBook comes first in the tests
// that touch a book, since it supplies the state they then alter. An invite has to run before
// addDeviceMember where the expiry matters, because the bound device takes its inviteExpiresAt
// from the server's reply.
const std::string kGuest = "dfeedfacecafe0001";

// Keeps the order of the groups, so comparisons made with it are order-sensitive. A choice of
// g-manage then g-staff is expected back as g-staff then g-manage: the plan does not follow the
// order of the choice.
std::vector<std::string> idsOf(const std::vector<PermissionGroup>& groups) {
  std::vector<std::string> ids;
  for (const PermissionGroup& group : groups) ids.push_back(group.id);
  return ids;
}

using MemberInvitesTest = InviteFixture;

TEST_F(MemberInvitesTest, ThePlanFollowsTheRoleTheGroupsAndTheGivenCapabilities) {
  withOwnedBook();
  // The expected role goes with the book capability: admin gives owner, write and sub-admin give
  // member, read gives viewer.
  struct Case {
    const char* name;
    // Filled by position: account capability, accounts, owner-device flag, book capability, book
    // id, card, member id, group ids. With the flag set, the "read" given as book capability loses
    // to "admin" and the groups are dropped.
    EnrollChoice choice;
    std::string bookCap;
    // Follows the order given. From acc-1, acc-x, acc-2, acc-1 the unknown acc-x falls out and
    // both acc-1 entries stay, so the plan filters accounts but does not deduplicate them.
    std::vector<GrantRow> accounts;
    std::vector<std::string> groups;
    std::string role;
    // An empty member id in the choice falls back to the card's device id, kGuest; a given one
    // such as "m-7" is kept.
    std::string memberId;
  };
  const DeviceCard card = cardOf(kGuest);
  const std::vector<Case> cases = {
      {"an owner device takes every given account of the book, twice when given twice, and no groups",
       {std::nullopt, {"acc-1", "acc-x", "acc-2", "acc-1"}, true, "read", "b1", card, "", {"g-staff"}},
       "admin",
       {{"write", "acc-1"}, {"write", "acc-2"}, {"write", "acc-1"}},
       {},
       "owner",
       kGuest},
      {"a recording group gives write and member",
       {std::nullopt, {"acc-1"}, false, std::nullopt, "b1", card, "m-7", {"g-staff"}},
       "write",
       {{"write", "acc-1"}},
       {"g-staff"},
       "member",
       "m-7"},
      {"a looking group gives read and viewer",
       {std::nullopt, {"acc-1"}, false, std::nullopt, "b1", card, "", {"g-view"}},
       "read",
       {{"read", "acc-1"}},
       {"g-view"},
       "viewer",
       kGuest},
      {"a managers' group gives sub-admin and member",
       {std::nullopt, {"acc-1"}, false, std::nullopt, "b1", card, "", {"g-manage", "g-staff"}},
       "sub-admin",
       {{"write", "acc-1"}},
       {"g-staff", "g-manage"},
       "member",
       kGuest},
      {"given capabilities win over the groups'; a read book capability makes a viewer",
       {"read", {"acc-2"}, false, "read", "b1", card, "", {"g-staff"}},
       "read",
       {{"read", "acc-2"}},
       {"g-staff"},
       "viewer",
       kGuest},
      {"groups of another book are not handed over",
       {std::nullopt, {}, false, "write", "b1", card, "", {"g-other-book", "g-view"}},
       "write",
       {},
       {"g-view"},
       "member",
       kGuest},
  };
  // The name is streamed into the expectations because the cases share one loop and a bare failure
  // would not tell which row broke.
  for (const Case& c : cases) {
    const PendingEnroll plan = invites().enrollPlan(c.choice);
    EXPECT_EQ(plan.bookCap, c.bookCap) << c.name;
    EXPECT_EQ(plan.accounts, c.accounts) << c.name;
    EXPECT_EQ(idsOf(plan.groups), c.groups) << c.name;
    EXPECT_EQ(plan.role, c.role) << c.name;
    EXPECT_EQ(plan.memberId, c.memberId) << c.name;
    EXPECT_EQ(plan.bookId, "b1") << c.name;
    EXPECT_EQ(plan.card, card) << c.name;
  }
}

TEST_F(MemberInvitesTest, AuthCodesAreTwelveUnmistakableCharactersAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // Only the generator is called, so this test needs no book.
    const std::string code = freshAuthCode();
    ASSERT_EQ(code.size(), 12u) << code;
    for (const char c : code) {
      // Two separate checks: the first ties the code to the alphabet, the second would still fail
      // if one of the look-alikes I, O, 0 or 1 were added to that alphabet.
      EXPECT_NE(kAuthCodeAlphabet.find(c), std::string_view::npos) << code;
      EXPECT_EQ(std::string("IO01").find(c), std::string::npos) << code;
    }
    seen.insert(code);
  }
  // The set swallows duplicates, so a single repeated code among the 200 would leave 199 here.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(MemberInvitesTest, ACardNamedLikeTheOwnersMemberGetsAMintedIdThatStaysForTheRun) {
  AppState& s = withOwnedBook();
  // The baseline without a clash: the device id itself serves as member id.
  EXPECT_EQ(invites().memberIdFor("b1", cardOf(kGuest)), kGuest);
  // An owner whose member id is still another device's id (an older record).
  std::vector<Person> people = s.members().membersOf("b1");
  // Copying the book's first member keeps its role, so the only thing that changes is the id,
  // which now collides with the guest's device id.
  Person older = people.front();
  older.id = kGuest;
  people.push_back(older);
  s.members().setMembers("b1", people);
  const std::string minted = invites().memberIdFor("b1", cardOf(kGuest));
  EXPECT_TRUE(minted.starts_with("p-")) << minted;
  // Asking again must give the same minted id; a new one per call would let the enrolment and the
  // member added later go by different names.
  EXPECT_EQ(invites().memberIdFor("b1", cardOf(kGuest)), minted);
}

TEST_F(MemberInvitesTest, EachRefusalHasItsWordAndSendsNothing) {
  struct Case {
    const char* name;
    // Runs on the freshly prepared book, just before the invite, and breaks one condition for that
    // case.
    std::function<void(AppState&)> arrange;
    DeviceCard card;
    std::vector<std::string> groups;
    std::string word;
  };
  // The first row also fixes an order of checks: the book is local and the card is this device's
  // own, which alone would give "invalid", yet the word is "local".
  const std::vector<Case> cases = {
      {"a local book, even with this device's own card", [](AppState& s) { s.books[0].mode = BookMode::local; },
       cardOf(kSelfDevice), {"g-staff"}, "local"},
      {"a member who does not manage the book",
       [this](AppState& s) {
         Person me = s.members().membersOf("b1").front();
         me.role = MemberRole::member;
         me.permGroupIds = {"g-staff"};
         // Assigning the map entry replaces the whole list, so the demoted person is the book's
         // only member and no managing record is left for this device.
         access().members()["b1"] = {me};
       },
       cardOf(kGuest), {"g-staff"}, "forbidden"},
      {"this device's own card", [](AppState&) {}, cardOf(kSelfDevice), {"g-staff"}, "invalid"},
      {"a card a member already holds",
       [](AppState& s) {
         std::vector<Person> people = s.members().membersOf("b1");
         Person held;
         // The member's id differs from the card's, so the refusal has to come from the bound
         // device and not from a matching member id.
         held.id = "m-held";
         held.devices = std::vector<MemberDevice>{MemberDevice{kGuest, cardOf(kGuest).payload(), 0}};
         people.push_back(held);
         s.members().setMembers("b1", people);
       },
       cardOf(kGuest), {"g-staff"}, "invalid"},
      {"a joined owner device of the book",
       [this](AppState&) {
         OwnerDevice owner;
         owner.id = "od-1";
         owner.bookId = "b1";
         // The match is on cloudId; the record's own id "od-1" has nothing in common with the
         // card.
         owner.cloudId = kGuest;
         access().ownerDevices() = {owner};
       },
       cardOf(kGuest), {"g-staff"}, "invalid"},
      {"groups of another book only", [](AppState&) {}, cardOf(kGuest), {"g-other-book"}, "role_required"},
      {"a book still being put on its server", [](AppState& s) { s.books[0].cloudInitializing = true; },
       cardOf(kGuest), {"g-staff"}, "need_sync"},
      {"a book without its pin", [](AppState& s) { s.books[0].tlsPin.reset(); }, cardOf(kGuest), {"g-staff"},
       "missing_server"},
  };
  for (const Case& c : cases) {
    // Prepared again for each row, because the arrange steps change the mode, pin and members, and
    // a leftover local mode would turn the later words into "local".
    AppState& s = withOwnedBook();
    c.arrange(s);
    const InviteOutcome outcome = invite(c.card, c.groups);
    EXPECT_EQ(outcome.error, c.word) << c.name;
    EXPECT_FALSE(outcome.ticket) << c.name;
    // The refusal must come before anything is sent; a word returned after an enrolment would
    // still fail here.
    EXPECT_TRUE(cloud->enrolments.empty()) << c.name;
  }
}

TEST_F(MemberInvitesTest, ASuccessfulInviteHandsOutATicketAndTheEnrolmentCarriesThePlan) {
  AppState& s = withOwnedBook();
  const InviteOutcome outcome = invite(cardOf(kGuest));
  ASSERT_FALSE(outcome.error) << *outcome.error;
  ASSERT_TRUE(outcome.ticket);
  // Asserted, not just expected, since front() on an empty vector is undefined.
  ASSERT_EQ(cloud->enrolments.size(), 1u);
  const Enrolment& sent = cloud->enrolments.front();
  EXPECT_EQ(cloud->books.front().id, "b1");
  EXPECT_EQ(sent.bookCap, "write");
  EXPECT_EQ(sent.role, "member");
  EXPECT_EQ(sent.memberId, kGuest);
  // The invite names no accounts here, so the single write grant on acc-1 comes from the g-staff
  // group.
  EXPECT_EQ(sent.accountGrants, (std::vector<GrantRow>{{"write", "acc-1"}}));
  EXPECT_EQ(idsOf(sent.groups), std::vector<std::string>{"g-staff"});
  // Rebuilt with the code found in the enrolment, so the ticket matches only if it carries the
  // same auth code that the server was sent.
  const std::string expected = makeJoinTicket("https://sync.example", "b1", sent.authCode, std::string(64, 'a'))->payload();
  EXPECT_EQ(*outcome.ticket, expected);
  // The new member's first access list reaches only its group's account.
  ASSERT_TRUE(sent.aclPlain);
  // Searches the serialised list as text, so acc-2 must not turn up in any field, whatever the
  // list's structure.
  EXPECT_EQ(sent.aclPlain->dump().find("acc-2"), std::string::npos) << sent.aclPlain->dump();
  EXPECT_NE(sent.aclPlain->dump().find("acc-1"), std::string::npos);
  // The attempt is in the book's history with the device's short code.
  const std::vector<OpRecord>& records = access().records()["b1"];
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().action, "add");
  EXPECT_EQ(records.back().scope, "member");
  EXPECT_EQ(records.back().text, deviceShortCode(kGuest));
  (void)s;
}

TEST_F(MemberInvitesTest, TheSyncClientsWordIsTheOutcomeAndTheHistoryKeepsTheAttempt) {
  withOwnedBook();
  // Makes the cloud object answer with a refusal after the local checks have passed.
  cloud->answer = "need_sync";
  const InviteOutcome outcome = invite(cardOf(kGuest));
  EXPECT_EQ(outcome.error, "need_sync");
  EXPECT_FALSE(outcome.ticket);
  // The record is there although the enrolment failed, so an entry in the history means an attempt
  // and not a new member.
  EXPECT_EQ(access().records()["b1"].back().text, deviceShortCode(kGuest));
  // Still just the owner: inviting alone never stores a person here, that is left to
  // addDeviceMember.
  EXPECT_EQ(state->members().membersOf("b1").size(), 1u);
}

TEST_F(MemberInvitesTest, TheAddedMemberCarriesTheServersExpiryAndTheNextColour) {
  AppState& s = withOwnedBook();
  std::vector<Person> people = s.members().membersOf("b1");
  // Five members plus the owner make six, which brings the colour choice to the point where it
  // wraps.
  for (int i = 0; i < 5; ++i) {
    Person other;
    other.id = "m-" + std::to_string(i);
    people.push_back(other);
  }
  s.members().setMembers("b1", people);
  ASSERT_FALSE(invite(cardOf(kGuest)).error);
  // Adds after the invite of the same card, whose reply supplies the expiry. The alias is trimmed
  // to "Sam", and the empty note becomes no note at all.
  const std::optional<Person> added =
      s.memberInvites().addDeviceMember("  Sam  ", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->id, kGuest);
  EXPECT_EQ(added->alias, "Sam");
  EXPECT_FALSE(added->note);
  EXPECT_EQ(added->role, MemberRole::member);
  EXPECT_EQ(added->color, 0xffc9a227);  // six members before it: the palette starts again
  ASSERT_EQ(added->boundDevices().size(), 1u);
  EXPECT_EQ(added->boundDevices().front().inviteExpiresAt, 1'900'000'000'123);
  // The returned person equals the stored one and sits at the end of the list.
  EXPECT_EQ(s.members().membersOf("b1").back(), *added);

  // Without an expiry from the server the device has none.
  cloud->expiresAtMs.reset();
  const std::string robot = "dfeedfacecafe0002";
  ASSERT_FALSE(invite(cardOf(robot, "plugin")).error);
  const std::optional<Person> plugin =
      s.memberInvites().addDeviceMember("Bot", cardOf(robot, "plugin").payload(), DeviceKind::plugin, "feeds", {"g-view"});
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->icon, "robot");
  // Zero stands for no expiry.
  EXPECT_EQ(plugin->boundDevices().front().inviteExpiresAt, 0);
  // Seven members precede the plugin, so it gets the colour one step after Sam's.
  EXPECT_EQ(plugin->color, 0xff4a6fa5);
}

TEST_F(MemberInvitesTest, ADeviceJoinsTheMemberNamedByItsIdUpToFiveDevices) {
  // A member already named by the card's device id, holding other devices.
  const auto withMember = [&](int devices) {
    AppState& s = withOwnedBook();
    Person sam;
    // Sam's member id is the guest's device id, but that device is not among those held. This
    // makes the card join Sam instead of being refused as already held.
    sam.id = kGuest;
    sam.alias = "Sam";
    sam.note = "old note";
    sam.permGroupIds = {"g-view"};
    std::vector<MemberDevice> held;
    for (int i = 0; i < devices; ++i) {
      const std::string id = "d00000000000000a" + std::to_string(i);
      held.push_back(MemberDevice{id, cardOf(id).payload(), 0});
    }
    sam.devices = held;
    std::vector<Person> people = s.members().membersOf("b1");
    people.push_back(sam);
    s.members().setMembers("b1", people);
    return people;
  };

  withMember(2);
  ASSERT_FALSE(invite(cardOf(kGuest)).error);
  EXPECT_EQ(cloud->enrolments.back().memberId, kGuest);
  const std::optional<Person> joined =
      state->memberInvites().addDeviceMember("Sam", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->id, kGuest);
  EXPECT_FALSE(joined->note);  // an empty note clears the old one
  EXPECT_EQ(joined->permGroupIds, std::vector<std::string>{"g-staff"});
  // Two held devices plus the guest's, appended last.
  ASSERT_EQ(joined->boundDevices().size(), 3u);
  EXPECT_EQ(joined->boundDevices().back().id, kGuest);
  EXPECT_EQ(joined->boundDevices().back().inviteExpiresAt, 1'900'000'000'123);
  // The owner and Sam: the device was bound to the existing person and no second one was created.
  EXPECT_EQ(state->members().membersOf("b1").size(), 2u);

  const std::vector<Person> full = withMember(5);
  // Five devices are the limit, so a sixth is refused even though id and alias fit.
  EXPECT_FALSE(state->memberInvites().addDeviceMember("Sam", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"}));
  // Compares whole persons, so a refused call may not even change the note or the groups.
  EXPECT_EQ(state->members().membersOf("b1"), full);
}

TEST_F(MemberInvitesTest, AddingIsRefusedForBadCardsAliasesAndNonManagers) {
  AppState& s = withOwnedBook();
  std::vector<Person> people = s.members().membersOf("b1");
  Person taken;
  taken.id = "m-taken";
  taken.alias = "Lee";
  people.push_back(taken);
  s.members().setMembers("b1", people);
  EXPECT_FALSE(s.memberInvites().addDeviceMember("Sam", "not a card", DeviceKind::human, "", {"g-staff"}));
  EXPECT_FALSE(s.memberInvites().addDeviceMember("Sam", cardOf(kSelfDevice).payload(), DeviceKind::human, "", {"g-staff"}));
  // Differs from the accepted call below only in the alias, which isolates the duplicate name as
  // the cause.
  EXPECT_FALSE(s.memberInvites().addDeviceMember("Lee", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"}));
  // Succeeds without an invite before it, and binds the guest's device, which the next refusal
  // depends on.
  ASSERT_TRUE(s.memberInvites().addDeviceMember("Sam", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"}));
  // The alias is new, so it is the card already held by Sam that gets this refused.
  EXPECT_FALSE(s.memberInvites().addDeviceMember("Sue", cardOf(kGuest).payload(), DeviceKind::human, "", {"g-staff"}));
  // The owner, Lee and Sam; the refused calls added nobody.
  EXPECT_EQ(s.members().membersOf("b1").size(), 3u);
}

}  // namespace
}  // namespace voma::tests
