// The access checks the ledger asks before it changes entries, in their plainest
// form: the member this device acts as, the merged rights of its groups, and the
// account and entry scopes those rights give.
#include <algorithm>

#include "state/app_state.h"

namespace voma {
namespace {

// TxScope::all passes whoever recorded the entry, and TxScope::own passes only when the caller
// found it to be the member's own. Any other scope value refuses.
bool scopeAllows(TxScope scope, bool own) { return scope == TxScope::all || (scope == TxScope::own && own); }

}  // namespace

// The member whose id equals this device's id wins. Without one, an empty member list makes this
// device the owner, but only for a local or unknown book. A cloud book with no matching row gives
// a bare viewer, so a missing row never grants ownership.
Person AppState::meOf(const std::string& bookId) const {
  const std::vector<Person> members = membersOf(bookId);
  const auto mine = std::find_if(members.begin(), members.end(),
                                 [&](const Person& each) { return each.id == device.deviceId; });
  if (mine != members.end()) return *mine;
  const Book* book = bookById(bookId);
  if (members.empty() && (!book || book->mode == BookMode::local)) return selfAsOwner_();
  Person viewer;
  viewer.id = device.deviceId;
  viewer.role = MemberRole::viewer;
  return viewer;
}

// Owners skip the groups altogether. For others a group counts when the person holds its id and it
// belongs to this book or, with an empty bookId, to no particular one.
ResolvedPerms AppState::permsOf(const Person& person, const std::string& bookId) const {
  if (person.role == MemberRole::owner) return ResolvedPerms::full();
  std::vector<PermissionGroup> groups;
  for (const PermissionGroup& group : permGroups_) {
    const bool ofBook = group.bookId.empty() || group.bookId == bookId;
    const bool held = std::find(person.permGroupIds.begin(), person.permGroupIds.end(), group.id) !=
                      person.permGroupIds.end();
    if (ofBook && held) groups.push_back(group);
  }
  return mergePermGroups(groups);
}

bool AppState::canSeeAccount(const std::string& accountId) const {
  return permsOf(meOf(currentBookId), currentBookId).coversAccount(accountId);
}

bool AppState::canWriteAccount_(const std::string&, const std::string&) const { return true; }

bool AppState::seesTx_(const Tx& tx) const {
  const Person me = meOf(tx.bookId);
  const ResolvedPerms perms = permsOf(me, tx.bookId);
  if (!scopeAllows(perms.viewTxs, tx.memberId == me.id)) return false;
  // A transfer is visible as soon as one side is covered: with rights to A only, an entry from A
  // to B still shows.
  return perms.allAccounts || perms.coversAccount(tx.accountId) ||
         (tx.toAccountId && perms.coversAccount(*tx.toAccountId));
}

bool AppState::canEditTx(const Tx& tx) const {
  // An entry tied to a document is refused before any rights are looked at, so this holds for
  // owners too.
  if (tx.docId && !tx.docId->empty()) return false;
  if (!canWriteAccount_(tx.bookId, tx.accountId)) return false;
  if (tx.toAccountId && !canWriteAccount_(tx.bookId, *tx.toAccountId)) return false;
  const Person me = meOf(tx.bookId);
  return scopeAllows(permsOf(me, tx.bookId).editTxs, tx.memberId == me.id);
}

// Takes the same steps as canEditTx but ends on deleteTxs, so a member may be able to edit an
// entry and still not delete it.
bool AppState::canDeleteTx(const Tx& tx) const {
  if (tx.docId && !tx.docId->empty()) return false;
  if (!canWriteAccount_(tx.bookId, tx.accountId)) return false;
  if (tx.toAccountId && !canWriteAccount_(tx.bookId, *tx.toAccountId)) return false;
  const Person me = meOf(tx.bookId);
  return scopeAllows(permsOf(me, tx.bookId).deleteTxs, tx.memberId == me.id);
}

}  // namespace voma
