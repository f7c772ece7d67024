// The members of a book and the member this device is in it.
#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Checks which person stands for this device in a book and how member lists, groups and the actor
// map are brought into shape when stored or loaded. withBooks sets up the device identity and
// three books, setMembers or mergeMembers fills a book, and meOf then picks the current member,
// with the actor map ahead of the device id. Rights, labels and isMe build on that pick. The tests
// also write to access() directly, where the actor map, the joined books and the profile live.
const std::string kSelf = "d0123456789abcdef";
// Bound to a member but never set as the running device, so it shows that isMe also accepts the
// other devices of the current member.
const std::string kSecondDevice = "d1111222233334444";

// Sets a name but no alias; the label test depends on that difference.
Person member(const std::string& id, MemberRole role = MemberRole::member,
              std::vector<std::string> deviceIds = {}) {
  Person p;
  p.id = id;
  p.name = "name of " + id;
  p.role = role;
  // Without ids the devices field stays unset, which is not the same as an empty list.
  if (!deviceIds.empty()) {
    std::vector<MemberDevice> devices;
    for (const std::string& deviceId : deviceIds) devices.push_back(MemberDevice{deviceId, "", 0});
    p.devices = devices;
  }
  return p;
}

Book bookOf(const std::string& id, BookMode mode) {
  Book b;
  b.id = id;
  b.name = id;
  b.mode = mode;
  return b;
}

class MembersTest : public StateFixture {
 protected:
  // A cloud book "bc", a local book "bl" made here and a local book "bj" joined.
  AppState& withBooks() {
    AppState& s = loadState();
    s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelf};
    s.books = {bookOf("bc", BookMode::private_), bookOf("bl", BookMode::local), bookOf("bj", BookMode::local)};
    // This entry is the only thing besides id and name that separates "bj" from "bl": a device
    // missing from a joined book is a viewer, while in a book made here it falls back to the first
    // member or sole owner.
    access().joined() = {"bj"};
    // Calls that take no book id, such as me(), canWrite() and isMe(id), work on this book.
    s.currentBookId = "bc";
    return s;
  }
};

TEST_F(MembersTest, TheCurrentMemberOfABook) {
  AppState& s = withBooks();
  struct Case {
    std::string name;
    std::string book;
    std::vector<Person> members;
    // Empty means no entry in the actor map for this book.
    std::string actor;
    std::string wantId;
    MemberRole wantRole;
  };
  // The last row shows the fallback: the actor "m-9" matches no member, so the search goes on and
  // finds the one with this device's id.
  const std::vector<Case> cases = {
      {"cloud book without me: a viewer", "bc", {member("m-1"), member("m-2")}, "", kSelf, MemberRole::viewer},
      {"joined local book without me: a viewer", "bj", {member("m-1")}, "", kSelf, MemberRole::viewer},
      {"own local book without me: its first member", "bl", {member("m-1"), member("m-2")}, "", "m-1",
       MemberRole::member},
      {"own local book without members: the sole owner", "bl", {}, "", kSelf, MemberRole::owner},
      {"a member with this device's id", "bc", {member("m-1"), member(kSelf, MemberRole::admin)}, "", kSelf,
       MemberRole::admin},
      {"a member owning this device", "bc", {member("m-1"), member("m-2", MemberRole::member, {kSelf})}, "",
       "m-2", MemberRole::member},
      {"the actor map wins over this device's id", "bc", {member(kSelf), member("m-5", MemberRole::admin)},
       "m-5", "m-5", MemberRole::admin},
      {"an actor that no longer exists is passed over", "bc", {member("m-1"), member(kSelf)}, "m-9", kSelf,
       MemberRole::member},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.members().setMembers(c.book, c.members);
    // Cleared for each case, since an actor left from the row before would win over the device id.
    access().bookActor().clear();
    if (!c.actor.empty()) access().bookActor()[c.book] = c.actor;
    const Person me = s.members().meOf(c.book);
    EXPECT_EQ(me.id, c.wantId);
    EXPECT_EQ(me.role, c.wantRole);
  }
}

TEST_F(MembersTest, AViewerPlaceholderHasNoRights) {
  AppState& s = withBooks();
  // The only member is an owner who is not this device, so me() has to make up a viewer, named
  // after the device profile, and must not borrow the owner's rights.
  s.members().setMembers("bc", {member("m-1", MemberRole::owner)});
  const Person me = s.members().me();
  EXPECT_EQ(me.name, "Kim");
  EXPECT_TRUE(me.permGroupIds.empty());
  EXPECT_FALSE(s.members().isBookOwner());
  // A default-constructed value means no rights at all.
  EXPECT_EQ(s.members().myPerms(), ResolvedPerms{});
  EXPECT_FALSE(s.members().canWrite());
  EXPECT_FALSE(s.members().managesBook("bc"));
}

TEST_F(MembersTest, IsMe) {
  AppState& s = withBooks();
  // This device acts as m-me; m-old is an older record of the same person,
  // m-adm owns this device too but under another role.
  s.members().setMembers("bc", {member("m-me", MemberRole::member, {kSelf, kSecondDevice}),
                      member("m-old", MemberRole::member, {kSelf}), member("m-adm", MemberRole::admin, {kSelf}),
                      member("m-x")});
  // With three members bound to this device, the actor entry settles that it acts as m-me; the
  // role of m-me then decides which of the others count as the same person.
  access().bookActor()["bc"] = "m-me";
  // The ids may be member ids or device ids. m-old shares this device and the role with m-me and
  // counts; m-adm shares the device but is an admin, so it does not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},     {"m-me", true},          {"m-old", true}, {"m-adm", false},
      {"m-x", false},  {kSelf, true},           {kSecondDevice, true},
      {"m-9", false},  {"d9999888877776666", false},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(s.members().isMe(id), want) << id;
  // The actor entry belongs to "bc" alone, so the same id means nothing in "bl".
  EXPECT_FALSE(s.members().isMe("m-me", std::string("bl")));
}

TEST_F(MembersTest, StoredMembersMergeByIdAndTakeThisDevicesId) {
  AppState& s = withBooks();
  access().setProfile("Lee", "star", 0xff00ff00);
  Person first = member("m-1");
  Person later = member("m-1");
  later.name = "later";
  Person placeholder = member("p-me");
  // Three go in and two come out: the placeholder "p-me" takes this device's id and the two "m-1"
  // records become one, in which the later wins. The placeholder keeps its first place.
  s.members().mergeMembers("bc", {placeholder, first, later});
  const auto merged = s.members().membersOf("bc");
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].id, kSelf);
  EXPECT_EQ(merged[0].deviceCode, "VOMA-AAAA-BBBB");
  EXPECT_EQ(merged[0].name, "Lee");  // this device's member shows the profile
  EXPECT_EQ(merged[0].icon, "star");
  EXPECT_EQ(merged[1].name, "later");

  // Before the device has its identity, the placeholder stays as it is.
  s.device.deviceId = "p-me";
  s.members().mergeMembers("bl", {placeholder});
  EXPECT_EQ(s.members().membersOf("bl").at(0).id, "p-me");
}

TEST_F(MembersTest, LabelsAndAliases) {
  AppState& s = withBooks();
  access().setProfile("Lee", "user", 0);
  Person self = member(kSelf);
  self.alias = "Not shown to me";
  Person owner = member("m-o", MemberRole::owner);
  owner.name = "  Olga ";
  Person dav = member("m-d");
  dav.alias = "Dav";
  // Has the name "name of m-b" but no alias. Its label is empty, so an ordinary member's name is
  // not used in place of an alias, whereas the owner's is, trimmed.
  const Person bare = member("m-b");
  s.members().setMembers("bc", {self, owner, dav, bare});
  EXPECT_EQ(s.members().memberLabel(self), "Lee");
  EXPECT_EQ(s.members().memberLabel(owner), "Olga");
  EXPECT_EQ(s.members().memberLabel(dav), "Dav");
  EXPECT_EQ(s.members().memberLabel(bare), "");
  EXPECT_EQ(s.members().memberLabel(std::nullopt), "");

  // The text is trimmed before it is compared, so the spaces do not hide the duplicate.
  EXPECT_EQ(s.members().aliasIssue(" Dav "), MemberAliasIssue::duplicate);
  // The second argument leaves that member out of the comparison, so keeping one's own alias is no
  // clash.
  EXPECT_EQ(s.members().aliasIssue(" Dav ", "m-d"), std::nullopt);
  EXPECT_EQ(s.members().aliasIssue("   "), MemberAliasIssue::empty);
}

TEST_F(MembersTest, OwnerAliasStamp) {
  AppState& s = withBooks();
  // A profile name of blanks counts as missing, so the stamp has to fall back to the owner's
  // stored name, trimmed to "Olga".
  access().setProfile("   ", "user", 0);
  Person owner = member(kSelf, MemberRole::owner);
  owner.name = " Olga ";
  s.members().setMembers("bc", {owner, member("m-1")});
  s.members().stampOwnerAlias();
  EXPECT_EQ(s.members().membersOf("bc")[0].alias, "Olga");

  auto stamped = s.members().membersOf("bc");
  stamped[0].alias = " Olga ";
  s.members().setMembers("bc", stamped);
  s.members().stampOwnerAlias();
  // An alias that matches apart from its spaces is left as written, so repeated stamping does not
  // keep rewriting the record.
  EXPECT_EQ(s.members().membersOf("bc")[0].alias, " Olga ");
}

TEST_F(MembersTest, LegacyGrantsBecomeGroupsOnlyInBooksMadeHere) {
  AppState& s = withBooks();
  Person granted = member("m-1");
  granted.grantedAccountIds = std::vector<std::string>{"a1"};
  const Person plain = member("m-2");
  s.members().setMembers("bl", {granted, plain, member(kSelf, MemberRole::owner)});
  s.members().setMembers("bj", {granted});
  // The conversion happens in this call, not when members are stored. In the book made here a
  // grant leads to the daily write group and no grant to the view group, while the owner gets
  // none; the joined book is left alone.
  s.ensureLedgerDefaults();
  const auto own = s.members().membersOf("bl");
  EXPECT_EQ(own[0].permGroupIds, std::vector<std::string>{"pg-book-daily-write"});
  EXPECT_EQ(own[1].permGroupIds, std::vector<std::string>{"pg-book-daily-view"});
  EXPECT_TRUE(own[2].permGroupIds.empty());
  EXPECT_TRUE(s.members().membersOf("bj")[0].permGroupIds.empty());
}

TEST_F(MembersTest, ActorMapLoadsOnlyTexts) {
  AppState& s = withBooks();
  // The value for b2 is a number and is skipped without losing b1.
  setPref("voma_book_actor", R"({"b1":"m-2","b2":7})");
  access().loadActors();
  EXPECT_EQ(access().bookActor(), (std::map<std::string, std::string>{{"b1", "m-2"}}));

  setPref("voma_book_actor", "{not json");
  access().loadActors();
  // Text that is not JSON leaves the map loaded before in place and does not empty it.
  EXPECT_EQ(access().bookActor().size(), 1u);

  access().bookActor()["b3"] = "m-3";
  access().saveActors();
  // Emptied between saving and loading, so that "m-3" can only come from the stored text.
  access().bookActor().clear();
  access().loadActors();
  EXPECT_EQ(access().bookActor().at("b3"), "m-3");
  (void)s;
}

TEST_F(MembersTest, GroupsReadForABookBelongToIt) {
  AppState& s = withBooks();
  PermissionGroup foreign;
  foreign.id = "g-1";
  foreign.bookId = "elsewhere";
  foreign.manageLedger = true;
  // Storing overwrites the group's own bookId with the book it is stored for, so "elsewhere" does
  // not survive and finds no group.
  s.members().setGroupsOf("bc", {foreign});
  ASSERT_TRUE(s.members().groupById("g-1"));
  EXPECT_EQ(s.members().groupById("g-1")->bookId, "bc");
  EXPECT_EQ(s.members().groupsOf("bc").size(), 1u);
  EXPECT_TRUE(s.members().groupsOf("elsewhere").empty());
}

}  // namespace
}  // namespace voma::tests
