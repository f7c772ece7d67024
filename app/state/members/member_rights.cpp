// What the current member may see and do in a book, and the capability words
// the sync server is given for a set of groups. Nothing here changes the state,
// waits or fails: missing inputs give the narrow answer.
#include <algorithm>

#include "state/members/book_members.h"

namespace voma {
namespace {

// Answers what a member may see and do in a book from the rows in state, and turns a choice of
// groups into the capability words and account lists given to the server. Group rights pass
// through `groupCountsIn_` first, so a group of another book adds nothing. The table in
// `grantedAccountCaps_` then narrows the accounts, but just for the member this device acts as.
// Documents take their own path: `canActOnDoc` checks the status, `canActAsOn` finds who is
// eligible on the current step, and `canSettleDocAs` is asked back when the last step would settle
// into accounts.
bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// One add right of any kind is enough. Rights to edit or delete entries do not count, so holding
// just those does not make a member a writer for `canWrite`.
bool anyAdd(const ResolvedPerms& p) {
  return p.addExpense || p.addIncome || p.addTransfer || p.addAdvance || p.addReimburse || p.addCollect ||
         p.addPayment;
}

// The pointer leads into the caller's vector and holds only while that vector is unchanged. With a
// duplicate id the first row wins.
const Person* memberById(const std::vector<Person>& members, const std::string& id) {
  const auto it = std::find_if(members.begin(), members.end(), [&](const Person& p) { return p.id == id; });
  return it == members.end() ? nullptr : &*it;
}

// Documents and steps may name a person by member id or by the id of a bound device, so both
// match. An empty id matches nobody.
bool samePerson(const Person& person, const std::string& id) {
  if (id.empty()) return false;
  if (person.id == id) return true;
  const auto devices = person.boundDevices();
  return std::any_of(devices.begin(), devices.end(), [&](const MemberDevice& d) { return d.id == id; });
}

bool settlesInto(BookDocKind kind) {
  return kind == BookDocKind::expense || kind == BookDocKind::income || kind == BookDocKind::transfer;
}

}  // namespace

// A group belongs to the book it names. Only groups of the older one-book layout
// name no book; they count in this device's own local books, never in a cloud
// book or a joined one.
bool BookMembers::groupCountsIn_(const PermissionGroup& group, const std::string& bookId) const {
  if (!group.bookId.empty()) return group.bookId == bookId;
  const Book* book = core_.bookById(bookId);
  // An id without a book row passes the first test just as a local book does, so the joined check
  // is what still keeps a joined book out.
  return (!book || book->mode == BookMode::local) && !core_.isJoinedBook(bookId);
}

// Replaces the book's whole table. An empty table differs from none: empty leaves this device's
// member without accounts, while after `clearGrantedAccountCaps` the groups alone decide.
void BookMembers::setGrantedAccountCaps(const std::string& bookId, AccountCaps caps) {
  grantedAccountCaps_[bookId] = std::move(caps);
}

void BookMembers::clearGrantedAccountCaps(const std::string& bookId) { grantedAccountCaps_.erase(bookId); }

ResolvedPerms BookMembers::permsOf(const Person& person, const std::optional<std::string>& bookId) const {
  if (person.role == MemberRole::owner) return ResolvedPerms::full();
  const std::string& book = bookId ? *bookId : openBookId_();
  std::vector<PermissionGroup> taken;
  for (const PermissionGroup& group : core_.rows().groups) {
    // Groups are copied because the cut below rewrites their account lists, and the shared rows
    // must stay as they are.
    if (groupCountsIn_(group, book) && contains(person.permGroupIds, group.id)) taken.push_back(group);
  }
  const auto caps = grantedAccountCaps_.find(book);
  // The table describes this device's own grants, so another member's rights are merged from the
  // groups untouched.
  if (caps != grantedAccountCaps_.end() && person.id == meOf(book).id) {
    // This device reaches only the accounts the server granted it, whatever its capability.
    PermissionGroupChanges cut;
    cut.allAccounts = false;
    cut.accountIds = std::vector<std::string>{};
    // The capability word is ignored here: an account granted "read" is still reached. Whether it
    // may be written is decided in `canWriteAccount`.
    for (const auto& [accountId, cap] : caps->second) cut.accountIds->push_back(accountId);
    for (PermissionGroup& group : taken) group = group.copyWith(cut);
  }
  return mergePermGroups(taken);
}

bool BookMembers::canWrite() const {
  // A pending removal from the book stops new entries at once, even while the groups still grant
  // them.
  if (core_.removalPendingFor(openBookId_())) return false;
  return anyAdd(myPerms());
}

bool BookMembers::scopeAllows_(TxScope scope, const Tx& tx) const {
  switch (scope) {
    case TxScope::all:
      return true;
    case TxScope::own:
      return isMe(tx.memberId);
    case TxScope::none:
      return false;
  }
  return false;
}

bool BookMembers::canEditTx(const Tx& tx) const {
  // An entry that came from a document is refused whatever the scope. Otherwise both sides of a
  // transfer must be writable before the scope is asked.
  if (tx.docId && !tx.docId->empty()) return false;
  if (!canWriteAccount(tx.bookId, tx.accountId)) return false;
  if (tx.toAccountId && !canWriteAccount(tx.bookId, *tx.toAccountId)) return false;
  return scopeAllows_(myPerms().editTxs, tx);
}

// Passes the same gates as `canEditTx` but reads `deleteTxs`, so a member may be able to edit an
// entry and not delete it, or the reverse.
bool BookMembers::canDeleteTx(const Tx& tx) const {
  if (tx.docId && !tx.docId->empty()) return false;
  if (!canWriteAccount(tx.bookId, tx.accountId)) return false;
  if (tx.toAccountId && !canWriteAccount(tx.bookId, *tx.toAccountId)) return false;
  return scopeAllows_(myPerms().deleteTxs, tx);
}

bool BookMembers::seesTx(const Tx& tx) const { return txVisibility(tx.bookId)(tx); }

// The rights are resolved once and kept by value, so a long list can be filtered without merging
// groups per entry. A kept test does not follow later group changes, and it must not outlive this
// object, which it points to.
std::function<bool(const Tx&)> BookMembers::txVisibility(const std::string& bookId) const {
  return [this, bookId, perms = permsOf(meOf(bookId), bookId)](const Tx& tx) {
    if (perms.viewTxs == TxScope::none) return false;
    if (perms.viewTxs == TxScope::own && !isMe(tx.memberId, bookId)) return false;
    if (perms.allAccounts || perms.coversAccount(tx.accountId)) return true;
    // Either side of a transfer is enough to see it: with only acc-1 covered, a transfer from
    // acc-2 to acc-1 is shown, and one from acc-2 to acc-3 is not.
    return tx.toAccountId && perms.coversAccount(*tx.toAccountId);
  };
}

// Goes through `permsOf`, so the accounts granted by the server limit the result. `accountIdsFor`
// reads the groups alone.
std::vector<Account> BookMembers::visibleAccountsOf(const std::string& bookId) const {
  const ResolvedPerms perms = permsOf(meOf(bookId), bookId);
  std::vector<Account> visible;
  for (const Account& each : core_.rows().accounts) {
    if (each.bookId == bookId && perms.coversAccount(each.id)) visible.push_back(each);
  }
  return visible;
}

bool BookMembers::canWriteAccount(const std::string& bookId, const std::string& accountId) const {
  if (isOwnerOf(bookId)) return true;
  const Book* book = core_.bookById(bookId);
  const auto caps = grantedAccountCaps_.find(bookId);
  // With acc-1 granted "write" and acc-2 "read", acc-1 passes, while acc-2 and an unlisted acc-3
  // are refused. A known local book ignores the table, and the owner has already passed above.
  if ((!book || book->mode != BookMode::local) && caps != grantedAccountCaps_.end()) {
    const auto& entry = caps->second;
    const auto it = std::find_if(entry.begin(), entry.end(), [&](const auto& cap) { return cap.first == accountId; });
    return it != entry.end() && it->second == "write";
  }
  return true;
}

// Reads `manageLedger` straight from the groups, so the cut to granted accounts plays no part in
// who manages the book.
bool BookMembers::managesBook(const std::string& bookId) const {
  const Person me = meOf(bookId);
  if (me.role == MemberRole::owner) return true;
  return std::any_of(core_.rows().groups.begin(), core_.rows().groups.end(), [&](const PermissionGroup& group) {
    return group.manageLedger && groupCountsIn_(group, bookId) && contains(me.permGroupIds, group.id);
  });
}

std::vector<PermissionGroup> BookMembers::selectedGroups(const std::string& bookId,
                                                       const std::vector<std::string>& ids) const {
  std::vector<PermissionGroup> selected;
  for (const PermissionGroup& group : core_.rows().groups) {
    // Hands out `granted()` of each group instead of the raw row, so the capability words and
    // account lists below all start from the same form. Unknown ids and groups of other books drop
    // out silently.
    if (groupCountsIn_(group, bookId) && contains(ids, group.id)) selected.push_back(group.granted());
  }
  return selected;
}

// A single group that changes entries lifts the whole choice to "write". No groups, or none that
// count in the book, give "read".
std::string BookMembers::accountCapForGroups(const std::vector<std::string>& groupIds,
                                             const std::optional<std::string>& bookId) const {
  const auto groups = selectedGroups(bookId.value_or(openBookId_()), groupIds);
  const bool writes = std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.changesEntries(); });
  return writes ? "write" : "read";
}

std::string BookMembers::bookCapForGroups(const std::vector<std::string>& groupIds,
                                          const std::optional<std::string>& bookId) const {
  const auto groups = selectedGroups(bookId.value_or(openBookId_()), groupIds);
  // Managing is tested first because it outranks writing: one managing group and one writing group
  // together give "sub-admin", not "write".
  if (std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.manageLedger; })) return "sub-admin";
  const bool writes = std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.changesEntries(); });
  return writes ? "write" : "read";
}

std::vector<std::string> BookMembers::accountsForGroups(const std::vector<std::string>& groupIds,
                                                        const std::optional<std::string>& bookId) const {
  const std::string& book = bookId ? *bookId : openBookId_();
  const auto groups = selectedGroups(book, groupIds);
  std::vector<std::string> ids;
  // One group with all accounts settles it, and the list is then the book's accounts as they stand
  // now, so an account added later needs a new call.
  if (std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.allAccounts; })) {
    for (const Account& account : core_.rows().accounts) {
      if (account.bookId == book) ids.push_back(account.id);
    }
    return ids;
  }
  for (const PermissionGroup& group : groups) {
    for (const std::string& id : group.accountIds) {
      // Groups may overlap: lists {acc-1, acc-2} and {acc-2, acc-3} give acc-1, acc-2, acc-3 in
      // the order first met.
      if (!contains(ids, id)) ids.push_back(id);
    }
  }
  return ids;
}

std::vector<std::string> BookMembers::accountIdsFor(const std::string& bookId, const Person& person) const {
  const auto groups = selectedGroups(bookId, person.permGroupIds);
  const bool all = person.role == MemberRole::owner ||
                   std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.allAccounts; });
  std::vector<std::string> ids;
  for (const Account& account : core_.rows().accounts) {
    // Walks the account rows rather than the groups' lists, so an id without an account row in
    // this book never appears.
    if (account.bookId != bookId) continue;
    const bool reached = all || std::any_of(groups.begin(), groups.end(),
                                            [&](const auto& g) { return contains(g.accountIds, account.id); });
    if (reached) ids.push_back(account.id);
  }
  // Sorted so that the result depends on the set of accounts and not on the order of the rows.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool BookMembers::canActOnDoc(const BookDoc& doc) const {
  const bool open = doc.status == BookDocStatus::pending || doc.status == BookDocStatus::returned;
  return open && canActOn(doc);
}

bool BookMembers::canActOn(const BookDoc& doc) const {
  return canActAs(doc, meOf(openBookId_()), membersOf(openBookId_()));
}

bool BookMembers::canActAs(const BookDoc& doc, const Person& person, const std::vector<Person>& members,
                           const SettleTest& canSettle) const {
  if (canSettle) return canActAsOn(doc, person, members, device_().deviceId, canSettle);
  // Without a test from the caller, the members' current rights decide. A caller's own test
  // replaces that check entirely.
  const SettleTest asked = [this](const BookDoc& each, const Person& member) { return canSettleDocAs(each, member); };
  return canActAsOn(doc, person, members, device_().deviceId, asked);
}

bool BookMembers::canActAsOn(const BookDoc& doc, const Person& person, const std::vector<Person>& members,
                             const std::string& deviceId, const SettleTest& canSettle) {
  const bool isOwner = person.role == MemberRole::owner;
  auto isSelf = [&](const std::string& id) {
    if (id.empty()) return false;
    if (id == person.id) return true;
    if (const Person* known = memberById(members, id)) {
      // An id that belongs to a listed member counts as this person only if that member has the
      // same role and owns this device. Only an id with no member row is compared as a device id.
      return known->role == person.role && known->ownsDevice(deviceId);
    }
    return id == deviceId || person.ownsDevice(id);
  };
  // Steps count from 0, so with three steps the last one has index 2.
  const bool lastStep = doc.stepIndex + 1 == static_cast<std::int64_t>(doc.steps.size());
  auto onStep = [&](const DocStep& step) {
    std::vector<std::string> eligible;
    for (const std::string& id : step.memberIds) {
      const Person* listed = memberById(members, id);
      if (!listed) continue;
      if (lastStep && settlesInto(doc.kind)) {
        // Finishing the last step books money, so a listed member who cannot settle the document
        // is passed over. The test runs on the listed member, not on the person asking.
        if (!canSettle(doc, *listed)) continue;
      }
      // Nobody approves their own document, except the owner.
      const bool applicant = listed->id == doc.applicantId || listed->ownsDevice(doc.applicantId);
      if (step.type == DocStepType::approve && listed->role != MemberRole::owner && applicant) continue;
      eligible.push_back(listed->id);
    }
    // When nobody on the step is left, the document falls to the owner instead of getting stuck.
    // Otherwise even the owner must be among the eligible.
    if (eligible.empty()) return isOwner;
    return contains(eligible, person.id);
  };
  const auto stepCount = static_cast<std::int64_t>(doc.steps.size());
  switch (doc.status) {
    case BookDocStatus::returned:
      // A negative index means the document went back to its applicant. From 0 up it was returned
      // to a step, whose members act on it.
      if (doc.stepIndex < 0) return isSelf(doc.applicantId);
      if (doc.stepIndex >= stepCount) return false;
      return onStep(doc.steps[static_cast<std::size_t>(doc.stepIndex)]);
    case BookDocStatus::pending: {
      const auto step = doc.currentStep();
      if (!step) return false;
      if (step->type == DocStepType::ownerApprove) return isOwner;
      // Checked before the list because `isSelf` also recognises the applicant through this
      // device, where the step itself compares member rows.
      if (step->type == DocStepType::approve && !isOwner && isSelf(doc.applicantId)) return false;
      return onStep(*step);
    }
    default:
      return false;
  }
}

bool BookMembers::canSettleDocAs(const BookDoc& doc, const Person& person) const {
  if (person.role == MemberRole::owner) return true;
  // Granted accounts are known only for this device's own member, so for others the groups alone
  // decide.
  if (person.id == meOf(doc.bookId).id) {
    if (doc.fromAccountId && !canWriteAccount(doc.bookId, *doc.fromAccountId)) return false;
    if (doc.toAccountId && !canWriteAccount(doc.bookId, *doc.toAccountId)) return false;
  }
  if (accountCapForGroups(person.permGroupIds, doc.bookId) != "write") return false;
  // Only the owner can settle a document with no source account. The target is optional, but when
  // named it must be within reach too.
  if (!doc.fromAccountId) return false;
  const auto reached = accountIdsFor(doc.bookId, person);
  if (!contains(reached, *doc.fromAccountId)) return false;
  return !doc.toAccountId || contains(reached, *doc.toAccountId);
}

bool BookMembers::docVisibleTo(const Person& person, const BookDoc& doc) const {
  if (person.role == MemberRole::owner || samePerson(person, doc.applicantId)) return true;
  auto names = [&](const std::vector<DocStep>& steps) {
    return std::any_of(steps.begin(), steps.end(), [&](const DocStep& step) {
      return std::any_of(step.memberIds.begin(), step.memberIds.end(),
                         [&](const std::string& id) { return samePerson(person, id); });
    });
  };
  if (names(doc.steps)) return true;
  // The route that applies now: a change of route reaches documents on their way.
  const std::vector<DocPipeline>& pipelines = core_.rows().pipelines;
  // Searched from the back, so the newest row wins when a book holds several routes of one kind.
  // Corporate documents look under `payment` whatever their own kind.
  const auto pipeline = std::find_if(pipelines.rbegin(), pipelines.rend(), [&](const DocPipeline& each) {
    return each.bookId == doc.bookId && each.kind == (docIsCorp(doc) ? BookDocKind::payment : doc.kind);
  });
  if (pipeline == pipelines.rend()) return false;
  // A route without corporate steps names nobody, so such a document stays hidden here.
  return names(docIsCorp(doc) ? pipeline->corpSteps.value_or(std::vector<DocStep>{}) : pipeline->steps);
}

}  // namespace voma
