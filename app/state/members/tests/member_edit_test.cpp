// Managers editing members and permission groups, with the change texts they leave.
#include "domain/pairing/device_code.h"
#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Calls BookMembers directly on two local books held in memory and checks two things after an
// edit: the members or groups themselves, and the OpRecord history with its change text. Refused
// edits must leave both untouched. Who acts is decided by the bookActor map: when it has no entry
// for "b1", this device's own member acts as the owner, and an entry of "m-2" makes a plain member
// act. The tests refer to members by position, so the order set in withBook matters.
const std::string kSelf = "d0123456789abcdef";
const std::string kKey32 = std::string(43, 'A') + "=";

// The name is simply the id, so a history text such as "Ann" can only have come from the alias.
Person member(const std::string& id, MemberRole role, std::vector<std::string> groups = {},
              std::optional<std::string> alias = std::nullopt) {
  Person p;
  p.id = id;
  p.name = id;
  p.role = role;
  p.permGroupIds = std::move(groups);
  p.alias = std::move(alias);
  return p;
}

PermissionGroup group(const std::string& id, const std::string& bookId, const std::string& name) {
  PermissionGroup g;
  g.id = id;
  g.bookId = bookId;
  g.name = name;
  return g;
}

std::string cardFor(const std::string& deviceId) { return DeviceCard{deviceId, "human", kKey32, kKey32}.payload(); }

class MemberEditTest : public StateFixture {
 protected:
  // A local book "b1" owned by this device, with members m-1 (groups g1, g2) and
  // m-2 (alias "Bo"), and a second local book "b2".
  AppState& withBook() {
    AppState& s = loadState();
    s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelf};
    Book b1;
    b1.id = "b1";
    Book b2;
    b2.id = "b2";
    s.books = {b1, b2};
    s.currentBookId = "b1";
    // The contents are put straight into memory, so both books are marked as loaded by hand.
    access().loaded() = {"b1", "b2"};
    for (const auto& [id, name] : {std::pair{"a1", "Cash"}, std::pair{"a2", "Bank"}}) {
      Account a;
      a.id = id;
      a.bookId = "b1";
      a.name = name;
      s.accounts.push_back(a);
    }
    access().groups() = {group("g1", "b1", "Daily"), group("g2", "b1", "View"), group("g3", "b1", "Audit"),
                         group("g9", "b2", "Other")};
    // Order matters: index 0 is this device, 1 is m-1 and 2 is m-2, and the tests index into the
    // list by these positions.
    s.members().setMembers("b1", {member(kSelf, MemberRole::owner), member("m-1", MemberRole::member, {"g1", "g2"}, "Ann"),
                        member("m-2", MemberRole::member, {}, "Bo")});
    s.members().setMembers("b2", {member(kSelf, MemberRole::owner), member("m-7", MemberRole::member, {"g9"})});
    return s;
  }

  // Returns a copy, so it has to be called again after an edit. A book without history gives an
  // empty list.
  std::vector<OpRecord> records(const std::string& bookId) { return access().records()[bookId]; }
};

TEST_F(MemberEditTest, RefusedMemberEditsChangeNothing) {
  AppState& s = withBook();
  auto people = s.members().membersOf("b1");
  // Two extra members serve the cases below: one whose id is itself a device id, for the card that
  // clashes, and a second owner.
  people.push_back(member("dfeedfeedfeedfeed", MemberRole::member, {}, "Cy"));
  people.push_back(member("m-own", MemberRole::owner, {}, "Olga"));
  s.members().setMembers("b1", people);
  const auto before = s.members().membersOf("b1");
  struct Case {
    std::string name;
    std::string actor;
    std::string id;
    std::string alias;
    std::optional<std::string> card;
  };
  // Each row breaks one rule. " Bo " is refused because it equals m-2's alias once trimmed, and "
  // " because nothing is left after trimming.
  const std::vector<Case> cases = {
      {"a member who does not manage the book", "m-2", "m-1", "Ann", {}},
      {"this device's own member", "", kSelf, "Me", {}},
      {"an owner", "", "m-own", "Olga", {}},
      {"the alias of another member", "", "m-1", " Bo ", {}},
      {"an empty alias", "", "m-1", "  ", {}},
      {"no such member", "", "m-9", "Nine", {}},
      {"a card that does not read", "", "m-1", "Ann", "voma-device/1\nnonsense"},
      {"this device's own card", "", "m-1", "Ann", cardFor(kSelf)},
      {"a card whose device is another member", "", "m-1", "Ann", cardFor("dfeedfeedfeedfeed")},
  };
  for (const Case& c : cases) {
    // Cleared for every row, so that the plain member acting in the first row does not also cause
    // the later refusals.
    access().bookActor().clear();
    if (!c.actor.empty()) access().bookActor()["b1"] = c.actor;
    // "g3" exists and is not among m-1's groups, so an edit that slipped through would show in the
    // comparison below.
    EXPECT_FALSE(s.members().updateMember(c.id, c.alias, "", false, {"g3"}, c.card)) << c.name;
    EXPECT_EQ(s.members().membersOf("b1"), before) << c.name;
  }
  EXPECT_TRUE(records("b1").empty());
}

TEST_F(MemberEditTest, GroupChangesAreRecordedReorderingIsNot) {
  AppState& s = withBook();
  // The same two groups in another order: the new order and the note are stored, but neither
  // writes a record.
  ASSERT_TRUE(s.members().updateMember("m-1", "Ann", "met at the fair", false, {"g2", "g1"}));
  EXPECT_EQ(s.members().membersOf("b1")[1].note, "met at the fair");
  EXPECT_EQ(s.members().membersOf("b1")[1].permGroupIds, (std::vector<std::string>{"g2", "g1"}));
  EXPECT_TRUE(records("b1").empty());

  // An empty note removes the stored one. "gone" matches no group, so it adds no name to the text:
  // the old side reads g2, g1 as "View, Daily" and the new side g1, g3 as "Daily, Audit".
  ASSERT_TRUE(s.members().updateMember("m-1", "Ann", "", true, {"g1", "g3", "gone"}));
  const auto edited = s.members().membersOf("b1")[1];
  EXPECT_EQ(edited.note, std::nullopt);
  const auto history = records("b1");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].action, "edit");
  EXPECT_EQ(history[0].scope, "member");
  EXPECT_EQ(history[0].subjectId, "m-1");
  EXPECT_EQ(history[0].actorId, kSelf);
  EXPECT_EQ(history[0].text, "groups:View, Daily\u2192Daily, Audit");
}

TEST_F(MemberEditTest, ACardBecomesTheMembersOnlyDevice) {
  AppState& s = withBook();
  const std::string card = cardFor("d00000000000000aa");
  ASSERT_TRUE(s.members().updateMember("m-2", "Bo", "", false, {}, card));
  const Person bound = s.members().membersOf("b1")[2];
  EXPECT_EQ(bound.id, "m-2");
  EXPECT_EQ(bound.deviceCode, card);
  EXPECT_EQ(bound.devices, (std::vector<MemberDevice>{{"d00000000000000aa", card, 0}}));
  // Binding the same card to someone else is refused.
  EXPECT_FALSE(s.members().updateMember("m-1", "Ann", "", false, {"g1", "g2"}, card));
}

TEST_F(MemberEditTest, PermissionDiffLines) {
  AppState& s = withBook();
  const PermissionGroup base = group("g1", "b1", "Daily");
  PermissionGroup next = base;
  next.addExpense = true;
  next.editTxs = TxScope::own;
  // A switched right is written as "on", a scope as old and new value with an arrow, one change to
  // a line.
  EXPECT_EQ(s.members().permDiff(base, next), "addExpense:on\neditTxs:none\u2192own");
  // No difference gives no value at all, not an empty text.
  EXPECT_EQ(s.members().permDiff(base, base), std::nullopt);

  PermissionGroup two = base;
  two.accountIds = {"a1", "a2"};
  PermissionGroup swapped = base;
  swapped.accountIds = {"a2", "a1"};
  // Account lists are compared as sets, so a1, a2 against a2, a1 is no change.
  EXPECT_EQ(s.members().permDiff(two, swapped), std::nullopt);
  PermissionGroup one = base;
  one.accountIds = {"a1"};
  EXPECT_EQ(s.members().permDiff(one, two), "accounts:Cash\u2192Cash, Bank");

  PermissionGroup renamed = base;
  // The line break must become a space in the diff, because a line break is what separates one
  // change from the next.
  renamed.name = "Day\nto day";
  renamed.note = "n";
  renamed.manageLedger = true;
  EXPECT_EQ(s.members().permDiff(base, renamed), "name:Daily\u2192Day to day\nnote:\u2192n\nmanageLedger:on");
}

TEST_F(MemberEditTest, AddingAGroup) {
  AppState& s = withBook();
  PermissionGroup rights;
  // The id and book of the passed group are ignored: the new group gets its own "pg-" id and
  // belongs to the current book.
  rights.id = "template";
  rights.bookId = "elsewhere";
  rights.viewBalance = true;
  EXPECT_FALSE(s.members().addPermGroup(rights, "   "));
  // The name is trimmed and then cut to 16 characters, so the 26 letters end at "p".
  const auto added = s.members().addPermGroup(rights, "  abcdefghijklmnopqrstuvwxyz ");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->name, "abcdefghijklmnop");
  EXPECT_EQ(added->bookId, "b1");
  EXPECT_TRUE(added->id.starts_with("pg-"));
  EXPECT_EQ(s.members().groupById(added->id), added);
  const auto history = records("b1");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].action, "add");
  EXPECT_EQ(history[0].text, "name:abcdefghijklmnop\nviewBalance:on");
}

TEST_F(MemberEditTest, EditingAGroupKeepsItInItsBook) {
  AppState& s = withBook();
  // The edit names "b2", but the group stays in "b1" and the attempted move adds no line to the
  // record.
  PermissionGroup moved = group("g1", "b2", "Daily");
  moved.addIncome = true;
  EXPECT_TRUE(s.members().updatePermGroup(moved));
  EXPECT_EQ(s.members().groupById("g1")->bookId, "b1");
  EXPECT_TRUE(s.members().groupById("g1")->addIncome);
  ASSERT_EQ(records("b1").size(), 1u);
  EXPECT_EQ(records("b1")[0].text, "addIncome:on");

  // A blank name, or an unchanged group, leaves no record.
  EXPECT_FALSE(s.members().updatePermGroup(group("g2", "b1", "  ")));
  // Only the record count is checked for the unchanged group, not the returned value.
  s.members().updatePermGroup(group("g3", "b1", "Audit"));
  EXPECT_EQ(records("b1").size(), 1u);
}

// "b2" is not the current book, yet its member m-7 must lose the deleted group and the record must
// land in b2's history.
TEST_F(MemberEditTest, DeletingAGroupReachesMembersOfItsBookOffScreen) {
  AppState& s = withBook();
  EXPECT_TRUE(s.members().deletePermGroup("g9"));
  EXPECT_FALSE(s.members().groupById("g9"));
  EXPECT_FALSE(s.members().deletePermGroup("g9")) << "gone already";
  EXPECT_TRUE(s.members().membersOf("b2")[1].permGroupIds.empty());
  ASSERT_EQ(records("b2").size(), 1u);
  EXPECT_EQ(records("b2")[0].action, "delete");
  EXPECT_EQ(records("b2")[0].text, "name:Other");
  EXPECT_EQ(s.members().membersOf("b1")[1].permGroupIds, (std::vector<std::string>{"g1", "g2"}));
}

TEST_F(MemberEditTest, RemovingAMember) {
  AppState& s = withBook();
  Person withDevice = member("m-3", MemberRole::member);
  withDevice.devices = std::vector<MemberDevice>{{"d2222333344445555", "", 0}};
  auto people = s.members().membersOf("b1");
  people.push_back(withDevice);
  s.members().setMembers("b1", people);
  Tx recorded;
  recorded.id = "t-1";
  recorded.bookId = "b1";
  // The entry carries the device id of m-3, not its member id, and still has to count as an entry
  // of m-3.
  recorded.memberId = "d2222333344445555";
  s.transactions = {recorded};
  BookDoc open;
  open.bookId = "b1";
  open.status = BookDocStatus::pending;
  open.steps = {DocStep{"s-1", DocStepType::approve, {"m-2"}}};
  BookDoc voided = open;
  // A copy that differs in status and approver: the pending document blocks removing m-2, while
  // the voided one must not block m-1.
  voided.status = BookDocStatus::voided;
  voided.steps = {DocStep{"s-1", DocStepType::approve, {"m-1"}}};
  access().docs() = {open, voided};

  auto removal = [&](const std::string& id) {
    std::optional<std::string> word;
    runToEnd([&]() -> QCoro::Task<> { word = co_await s.members().deleteMember(id); }());
    // An empty result means the member was removed; it is turned into "null" here so it can be
    // compared like the refusal words.
    return word.value_or("null");
  };
  access().bookActor()["b1"] = "m-2";
  EXPECT_EQ(removal("m-1"), "forbidden");
  access().bookActor().clear();
  EXPECT_EQ(removal("m-3"), "entries");
  EXPECT_EQ(removal("m-2"), "doc_in_use");
  EXPECT_EQ(removal("m-9"), "missing");
  EXPECT_EQ(removal(kSelf), "invalid");
  EXPECT_TRUE(records("b1").empty());

  // m-1 was refused above only because m-2 was acting. With the owner acting again it goes, and
  // the four members become three.
  EXPECT_EQ(removal("m-1"), "null");
  EXPECT_EQ(s.members().membersOf("b1").size(), 3u);
  ASSERT_EQ(records("b1").size(), 1u);
  EXPECT_EQ(records("b1")[0].action, "remove");
  EXPECT_EQ(records("b1")[0].text, "Ann");
}

// The server must drop a cloud member's devices before the member goes; when it
// cannot, the member stays and the word says why.
TEST_F(MemberEditTest, ACloudMemberWithADeviceWaitsForTheServer) {
  struct Row {
    std::string serverUrl;
    std::string word;
  };
  const std::vector<Row> rows = {
      {"", "missing_server"},                     // the book names no server
      {"https://127.0.0.1:1", "connect"},         // the server cannot be reached
  };
  for (const Row& row : rows) {
    AppState& s = withBook();
    s.books[0].mode = BookMode::private_;
    s.books[0].serverUrl = row.serverUrl;
    // A pin is set only along with an address, so the first row has neither.
    s.books[0].tlsPin = row.serverUrl.empty() ? "" : std::string(64, 'a');
    Person withDevice = member("m-4", MemberRole::member);
    withDevice.devices = std::vector<MemberDevice>{{"d2222333344446666", "", 0}};
    auto people = s.members().membersOf("b1");
    people.push_back(withDevice);
    s.members().setMembers("b1", people);
    std::optional<std::string> word;
    runToEnd([&]() -> QCoro::Task<> { word = co_await s.members().deleteMember("m-4"); }());
    EXPECT_EQ(word, row.word) << row.serverUrl;
    // The three seeded members and m-4 are all still there, and no removal is recorded.
    EXPECT_EQ(s.members().membersOf("b1").size(), 4u) << row.serverUrl;
    EXPECT_TRUE(records("b1").empty()) << row.serverUrl;
  }
}

}  // namespace
}  // namespace voma::tests
