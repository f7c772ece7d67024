// What the current member may see and do: one table over a small cloud book.
#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Puts one cloud book through the questions the app asks about rights: seeing, editing and
// deleting entries, writing accounts, managing the book and acting on documents. The result for a
// member combines role, groups and the account capabilities granted by the server, and the actor
// map decides which member this device is when a check runs. withBook builds the shared state, the
// table swaps the actor row by row, and the last test looks at the words and account lists derived
// from groups alone.
const std::string kSelf = "d0123456789abcdef";
// Bound to m-ed, so entries and documents filed under this device id must count as that member's
// own.
const std::string kEdDevice = "d1111222233334444";

Person member(const std::string& id, MemberRole role, std::vector<std::string> groups,
              std::vector<std::string> deviceIds = {}) {
  Person p;
  p.id = id;
  p.name = id;
  p.role = role;
  p.permGroupIds = std::move(groups);
  // Leaves devices unset when no ids are given; only m-ed has one in this setup.
  if (!deviceIds.empty()) {
    std::vector<MemberDevice> devices;
    for (const std::string& deviceId : deviceIds) devices.push_back(MemberDevice{deviceId, "", 0});
    p.devices = devices;
  }
  return p;
}

// Starts from a default group and lays the given rights over it, so a right not named in the
// braces keeps its default.
PermissionGroup group(const std::string& id, const std::string& bookId, PermissionGroupChanges rights,
                      bool manage = false) {
  PermissionGroup g;
  g.id = id;
  g.bookId = bookId;
  g.name = id;
  g.manageLedger = manage;
  return g.copyWith(rights);
}

// A target account makes the entry a transfer, and a document id marks it as settled by that
// document, which blocks editing and deleting even for the owner.
Tx tx(const std::string& account, const std::string& member, std::optional<std::string> to = std::nullopt,
      std::optional<std::string> docId = std::nullopt) {
  Tx t;
  t.id = "t-" + account;
  t.bookId = "bc";
  t.accountId = account;
  t.toAccountId = std::move(to);
  t.memberId = member;
  t.docId = std::move(docId);
  return t;
}

// stepIndex points into steps, 0 being the first; the returned documents in the table use -1, as
// no step is active then.
BookDoc doc(BookDocStatus status, std::int64_t stepIndex, std::vector<DocStep> steps, const std::string& applicant) {
  BookDoc d;
  d.id = "doc-1";
  d.bookId = "bc";
  d.kind = BookDocKind::expense;
  d.status = status;
  d.stepIndex = stepIndex;
  d.steps = std::move(steps);
  d.applicantId = applicant;
  d.fromAccountId = "a2";  // writable here: only the groups decide who may settle
  return d;
}

// Holds the setup for the rights tests.
class AccessTest : public StateFixture {
 protected:
  // A cloud book "bc" whose server granted this device a1 to read and a2 to
  // write, and a local book "bl". Who this device is in "bc" is set per case.
  AppState& withBook() {
    AppState& s = loadState();
    s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelf};
    Book cloud;
    cloud.id = "bc";
    cloud.mode = BookMode::private_;
    Book local;
    // Keeps the default mode of Book; the table treats it as a local book.
    local.id = "bl";
    s.books = {cloud, local};
    s.currentBookId = "bc";
    for (const char* id : {"a1", "a2", "a3"}) {
      Account a;
      a.id = id;
      a.bookId = "bc";
      s.accounts.push_back(a);
    }
    const auto all = TxScope::all;
    // The groups cover separate limits: g-own reaches only own entries, g-ids names an account
    // "a9" that does not exist, g-far belongs to another book, and g-legacy has no book at all.
    access().groups() = {
        group("g-sub", "bc", {}, true),
        group("g-own", "bc", {.allAccounts = true, .viewTxs = all, .addExpense = true, .editTxs = TxScope::own}),
        group("g-all", "bc", {.allAccounts = true, .viewTxs = all, .editTxs = all, .deleteTxs = all}),
        group("g-a3", "bc", {.accountIds = std::vector<std::string>{"a3"}, .editTxs = all}),
        group("g-ids", "bc", {.accountIds = std::vector<std::string>{"a3", "a1", "a9"}}),
        group("g-far", "bx", {}, true),
        group("g-legacy", "", {}, true),
    };
    // The owner has no groups, so its rights must come from the role. m-far and m-legacy are
    // admins whose groups do not count in this book, which shows that the admin role alone gives
    // nothing.
    s.members().setMembers("bc", {member("m-o", MemberRole::owner, {}), member("m-sub", MemberRole::admin, {"g-sub"}),
                        member("m-ed", MemberRole::member, {"g-own"}, {kEdDevice}),
                        member("m-cap", MemberRole::member, {"g-all"}), member("m-a3", MemberRole::member, {"g-a3"}),
                        member("m-far", MemberRole::admin, {"g-far"}),
                        member("m-legacy", MemberRole::admin, {"g-legacy"})});
    // Uses the device id as member id, so this member is found in "bl" without an actor entry.
    s.members().setMembers("bl", {member(kSelf, MemberRole::admin, {"g-legacy"})});
    // a3 is left out on purpose of the table: without a capability its entries stay hidden from
    // m-cap, although g-all covers all accounts.
    s.members().setGrantedAccountCaps("bc", {{"a1", "read"}, {"a2", "write"}});
    return s;
  }
};

TEST_F(AccessTest, WhoMayDoWhat) {
  AppState& s = withBook();
  // Names no members, as an owner approval is decided by the role: the owner may act, the
  // sub-admin may not.
  const DocStep ownerStep{"s-1", DocStepType::ownerApprove, {}};
  const DocStep edApproves{"s-1", DocStepType::approve, {"m-ed"}};
  // m-a3 may edit but has no right to add an expense, so it cannot settle. As this is the last
  // step it is passed over and the owner acts instead.
  const DocStep a3Approves{"s-1", DocStepType::approve, {"m-a3"}};
  struct Case {
    std::string name;
    std::string actor;
    // Evaluated in the loop, after the actor is set. The lambdas hold references to the state and
    // the steps above, which therefore have to outlive the loop.
    std::function<bool()> check;
    bool want;
  };
  // Group rights and capabilities must both allow an edit. For m-cap, g-all permits all entries,
  // so a2 (write) is editable and a1 (read) is not; a transfer from a2 to a1 fails on its target.
  // The owner is not held to this and writes a1 in spite of its read grant.
  const std::vector<Case> cases = {
      {"owner edits another's entry", "m-o", [&] { return s.members().canEditTx(tx("a1", "m-cap")); }, true},
      {"owner writes an account granted read", "m-o", [&] { return s.members().canWriteAccount("bc", "a1"); }, true},
      {"owner cannot edit a settled entry", "m-o", [&] { return s.members().canEditTx(tx("a2", "m-o", {}, "doc-9")); }, false},
      {"owner cannot delete a settled entry", "m-o", [&] { return s.members().canDeleteTx(tx("a2", "m-o", {}, "doc-9")); },
       false},
      {"owner acts on an owner approval", "m-o",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {ownerStep}, "m-ed")); }, true},
      {"sub-admin has full rights", "m-sub", [&] { return s.members().myPerms() == ResolvedPerms::full(); }, true},
      {"sub-admin manages the book", "m-sub", [&] { return s.members().managesBook("bc"); }, true},
      {"sub-admin cannot act on an owner approval", "m-sub",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {ownerStep}, "m-ed")); }, false},
      {"own scope: an entry under one of my devices", "m-ed", [&] { return s.members().canEditTx(tx("a2", kEdDevice)); }, true},
      {"own scope: another member's entry", "m-ed", [&] { return s.members().canEditTx(tx("a2", "m-cap")); }, false},
      {"capability read: the entry is seen", "m-cap", [&] { return s.members().seesTx(tx("a1", "m-o")); }, true},
      {"capability write: the entry is seen", "m-cap", [&] { return s.members().seesTx(tx("a2", "m-o")); }, true},
      {"no capability: the entry is not seen", "m-cap", [&] { return s.members().seesTx(tx("a3", "m-o")); }, false},
      {"capability write: editable", "m-cap", [&] { return s.members().canEditTx(tx("a2", "m-o")); }, true},
      {"capability read: not editable", "m-cap", [&] { return s.members().canEditTx(tx("a1", "m-o")); }, false},
      {"a transfer into a read account: not editable", "m-cap", [&] { return s.members().canEditTx(tx("a2", "m-o", "a1")); },
       false},
      {"no add right: cannot write", "m-cap", [&] { return s.members().canWrite(); }, false},
      {"an add right: can write", "m-ed", [&] { return s.members().canWrite(); }, true},
      {"a group of another book gives nothing", "m-far", [&] { return s.members().managesBook("bc"); }, false},
      {"a group of another book gives no rights", "m-far", [&] { return s.members().myPerms() == ResolvedPerms{}; }, true},
      {"a group without book gives nothing in a cloud book", "m-legacy", [&] { return s.members().managesBook("bc"); }, false},
      {"a group without book counts in a local book", "m-legacy", [&] { return s.members().managesBook("bl"); }, true},
      {"the applicant cannot approve its own document", "m-ed",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {edApproves}, "m-ed")); }, false},
      {"a step naming only the applicant falls to the owner", "m-o",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {edApproves}, "m-ed")); }, true},
      {"a last step member who cannot settle is passed over", "m-a3",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {a3Approves}, "m-ed")); }, false},
      {"and the owner acts instead", "m-o",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::pending, 0, {a3Approves}, "m-ed")); }, true},
      {"a document returned to its applicant: the applicant", "m-ed",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::returned, -1, {edApproves}, kEdDevice)); }, true},
      {"a document returned to its applicant: not the owner", "m-o",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::returned, -1, {edApproves}, "m-ed")); }, false},
      {"a voided document: nobody", "m-o",
       [&] { return s.members().canActOnDoc(doc(BookDocStatus::voided, 0, {ownerStep}, "m-ed")); }, false},
  };
  for (const Case& c : cases) {
    // Replaces the actor of the row before. Only "bc" is affected, so the row about "bl" still
    // finds its member by device id.
    access().bookActor()["bc"] = c.actor;
    EXPECT_EQ(c.check(), c.want) << c.name;
  }
}

TEST_F(AccessTest, NothingIsWrittenToABookWhoseRemovalIsPending) {
  AppState& s = withBook();
  access().bookActor()["bc"] = "m-o";
  // Shows that the owner could write before the notice, so the notice is what changes the answer
  // below.
  EXPECT_TRUE(s.members().canWrite());
  // Membership, groups and capabilities stay as they were; the pending notice alone is enough to
  // block writing.
  access().removedBooks().push_back(RemovedBookNotice{"bc", BookFeedbackKind::left, "bc"});
  EXPECT_FALSE(s.members().canWrite());
}

TEST_F(AccessTest, CapabilityWordsAndAccountsOfGroups) {
  AppState& s = withBook();
  // An unknown group falls to the weakest word instead of an empty one, and it brings no accounts.
  EXPECT_EQ(s.members().bookCapForGroups({"nope"}), "read");
  EXPECT_TRUE(s.members().accountsForGroups({"nope"}).empty());
  // The strongest group decides: g-own alone gives "write", and g-sub lifts the pair to
  // "sub-admin".
  EXPECT_EQ(s.members().bookCapForGroups({"g-own", "g-sub"}), "sub-admin");
  EXPECT_EQ(s.members().bookCapForGroups({"g-own"}), "write");
  // g-ids lists accounts but gives no right to add or edit, so it stays at "read".
  EXPECT_EQ(s.members().accountCapForGroups({"g-ids"}), "read");
  // g-far may manage its own book "bx", but that does not count while "bc" is the current book.
  EXPECT_EQ(s.members().bookCapForGroups({"g-far"}), "read");
  // Follows the order of the groups and names an account once: a3, a1, a9 from g-ids, then a3 from
  // g-a3 is already there. The unknown a9 is kept at this stage.
  EXPECT_EQ(s.members().accountsForGroups({"g-ids", "g-a3"}), (std::vector<std::string>{"a3", "a1", "a9"}));
  // A managing group names no accounts of its own and reaches all those of the book.
  EXPECT_EQ(s.members().accountsForGroups({"g-sub"}), (std::vector<std::string>{"a1", "a2", "a3"}));
  // Starting from the same a3, a1, a9, this call answers in the order of the book's accounts and
  // drops a9, which the book does not have.
  EXPECT_EQ(s.members().accountIdsFor("bc", member("m-x", MemberRole::member, {"g-ids"})),
            (std::vector<std::string>{"a1", "a3"}));
}

}  // namespace
}  // namespace voma::tests
