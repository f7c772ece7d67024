#pragma once
// Who is who in each book and what each one may do: the members and their
// permission groups, the member this device acts as ("me"), the rights that follow,
// the access material the sync layer needs, and the managers' edits of members and
// groups. Every check starts from "me" of the book asked about. An accepted edit
// leaves a change record, is written and queues the book's access for sync; a
// refused one changes nothing.
#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/access/self_member.h"
#include "domain/common/lifetime.h"
#include "domain/names/member_label.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "state/state_core.h"

namespace voma {

struct BookAccessInputs;  // domain/sync/access_material.h
struct MemberAccess;      // domain/sync/member_access.h

class BookMembers : public QObject, public BookRights {
  Q_OBJECT

 public:
  explicit BookMembers(StateCore& core);
  ~BookMembers() override;

  // --- members and "me" -----------------------------------------------------
  // The open book's members.
  std::vector<Person> people() const { return membersOf(openBookId_()); }
  std::vector<Person> membersOf(const std::string& bookId) const;
  // Stores a copy of the list as the book's members.
  void setMembers(const std::string& bookId, const std::vector<Person>& people);
  std::optional<Person> person(const std::string& memberId) const;
  // Never nothing: a viewer without groups when this device has no member there.
  Person meOf(const std::string& bookId) const;
  Person me() const { return meOf(openBookId_()); }
  // Whether the id names this device's member (or a device or older record of it).
  bool isMe(const std::string& memberId, const std::optional<std::string>& bookId = std::nullopt) const;
  bool isBookOwner() const { return isOwnerOf(openBookId_()); }
  bool isOwnerOf(const std::string& bookId) const { return meOf(bookId).role == MemberRole::owner; }
  // This device's owner record for a local book, fresh from the profile.
  Person soleOwner() const;
  // What tells this device's member among a book's members, loaded or stored.
  SelfKeys selfKeys(const std::string& bookId) const;
  std::string memberLabel(const std::optional<Person>& person) const;
  std::optional<MemberAliasIssue> aliasIssue(const std::string& alias, const std::string& exceptId = {}) const;
  void stampOwnerAlias();
  // Takes a member list read from a book's stored configuration.
  void mergeMembers(const std::string& bookId, const std::vector<Person>& stored);
  void hydrateMembers();
  // Pulled members are typed already: no rebuild is due.
  void markMembersHydrated() { membersHydrated_ = true; }
  // Members of older books without groups get a preset by whether they held grants.
  void migrateGrantsToGroups();
  std::vector<OwnerDevice> ownerDevicesOf(const std::string& bookId) const;
  // A member record with this device's profile applied. An owner keeps a name
  // chosen in the book; `formerName`, the name the profile had until now, was
  // given to the record by the profile and gives way with it.
  Person withSelfProfile(const Person& person, const std::string& formerName = {}) const;

  // The member this device acts as in a book, kept in the preferences.
  std::optional<std::string> actorOf(const std::string& bookId) const;
  void setActor(const std::string& bookId, const std::string& memberId) { bookActor_[bookId] = memberId; }
  void forgetActor(const std::string& bookId) { bookActor_.erase(bookId); }
  void loadActors();
  QCoro::Task<> saveActors();

  // --- groups and rights ----------------------------------------------------
  std::vector<PermissionGroup> groupsOf(const std::string& bookId) const;
  std::optional<PermissionGroup> groupById(const std::string& groupId) const;
  // Replaces the groups of one book by those read from its configuration; each
  // takes the book's id, whatever it carried.
  void setGroupsOf(const std::string& bookId, const std::vector<PermissionGroup>& groups);
  // The book's groups among the ids, with their rights as granted.
  std::vector<PermissionGroup> selectedGroups(const std::string& bookId, const std::vector<std::string>& ids) const;
  // Account capabilities the sync server granted this device in a cloud book,
  // in the server's order: account id and "read" or "write".
  using AccountCaps = std::vector<std::pair<std::string, std::string>>;
  void setGrantedAccountCaps(const std::string& bookId, AccountCaps caps);
  void clearGrantedAccountCaps(const std::string& bookId);

  ResolvedPerms permsOf(const Person& person, const std::optional<std::string>& bookId = std::nullopt) const;
  ResolvedPerms myPerms() const { return permsOf(me()); }
  ResolvedPerms myPermsIn(const std::string& bookId) const override { return permsOf(meOf(bookId), bookId); }
  bool canWrite() const;
  bool canSeeBalance() const { return myPerms().viewBalance; }
  bool canSeeAccount(const std::string& accountId) const { return myPerms().coversAccount(accountId); }
  bool canEditTx(const Tx& tx) const;
  bool canDeleteTx(const Tx& tx) const;
  bool seesTx(const Tx& tx) const;
  // The same test for many entries of one book, the member's rights resolved once.
  std::function<bool(const Tx&)> txVisibility(const std::string& bookId) const;
  // The book's accounts this member's rights cover.
  std::vector<Account> visibleAccountsOf(const std::string& bookId) const;
  bool canWriteAccount(const std::string& bookId, const std::string& accountId) const;
  bool managesBook(const std::string& bookId) const override;
  bool canManageMembers() const { return managesBook(openBookId_()); }
  // Capability words for the server: "write"/"read"; "sub-admin"/"write"/"read".
  std::string accountCapForGroups(const std::vector<std::string>& groupIds,
                                  const std::optional<std::string>& bookId = std::nullopt) const;
  std::string bookCapForGroups(const std::vector<std::string>& groupIds,
                               const std::optional<std::string>& bookId = std::nullopt) const;
  std::vector<std::string> accountsForGroups(const std::vector<std::string>& groupIds,
                                             const std::optional<std::string>& bookId = std::nullopt) const;
  // Sorted ascending.
  std::vector<std::string> accountIdsFor(const std::string& bookId, const Person& person) const;
  bool canActOnDoc(const BookDoc& doc) const;
  bool canActOn(const BookDoc& doc) const;
  using SettleTest = std::function<bool(const BookDoc&, const Person&)>;
  // Without a test of its own, settling is asked of `canSettleDocAs`.
  bool canActAs(const BookDoc& doc, const Person& person, const std::vector<Person>& members,
                const SettleTest& canSettle = {}) const;
  // The same answer from what it is given alone, for a worker: this device's id
  // and a settle test of its own.
  static bool canActAsOn(const BookDoc& doc, const Person& person, const std::vector<Person>& members,
                         const std::string& deviceId, const SettleTest& canSettle);
  bool canSettleDocAs(const BookDoc& doc, const Person& person) const;
  bool docVisibleTo(const Person& person, const BookDoc& doc) const;

  // --- access material for sync ---------------------------------------------
  // Who sees what of a cloud book, as the sync layer needs it: the access lists,
  // the documents each member may use, who keys an account, the registrations of
  // the members' devices and the fingerprints. Gathered at each call; nothing is stored.
  BookAccessInputs accessInputs(const std::string& bookId) const;
  bool keysAccount(const std::string& bookId, const std::string& accountId) const;
  std::string accessPrint(const std::string& bookId) const;
  std::string accessShape(const std::string& bookId) const;
  // Every other member device's rights, when this device manages the book.
  std::vector<MemberAccess> memberAccessPlan(const std::string& bookId) const;
  // What the sync layer last saw: the buckets keyed here, and the digests of the
  // documents the server holds (document id -> digest).
  void noteKeyedBuckets(const std::string& bookId, std::set<std::string> buckets);
  void forgetKeyedBuckets(const std::string& bookId) { keyedBuckets_.erase(bookId); }
  void noteSyncedDocs(const std::string& bookId, const std::map<std::string, std::string>& docDigests);
  std::map<std::string, std::string> syncedDocDigests(const std::string& bookId) const;
  // Queues the book's access lists and pushes at once, when this device manages it.
  void pushPerm(const std::string& bookId);

  // --- member and permission-group editing -------------------------------------
  bool updateMember(const std::string& memberId, const std::string& alias, const std::string& note, bool clearNote,
                    const std::vector<std::string>& groupIds,
                    const std::optional<std::string>& deviceCode = std::nullopt);
  // Null on success, else "forbidden", "entries", "doc_in_use", "missing", "invalid" or a server's word.
  QCoro::Task<std::optional<std::string>> deleteMember(std::string memberId);
  bool memberHasEntries(const std::string& memberId) const;
  std::optional<PermissionGroup> addPermGroup(const PermissionGroup& templateGroup, const std::string& name);
  // False when refused (no right, a blank name) or the group is gone: nothing changed.
  bool updatePermGroup(const PermissionGroup& group);
  bool deletePermGroup(const std::string& groupId);
  // One line per changed right, in a fixed order; nothing when nothing changed.
  std::optional<std::string> permDiff(const PermissionGroup& before, const PermissionGroup& after) const;

 private:
  // Moving a book to a new id carries its actor and granted capabilities along.
  friend class BookRekey;
  friend struct ForkSnap;
  friend struct AppStateTestAccess;

  const std::string& openBookId_() const { return core_.rows().currentBookId; }
  const DeviceProfile& device_() const { return core_.thisDevice(); }
  bool groupCountsIn_(const PermissionGroup& group, const std::string& bookId) const;
  bool scopeAllows_(TxScope scope, const Tx& tx) const;
  bool isSelfMember_(const std::string& memberId) const;
  void keepMemberRecord_(const std::string& bookId, const std::string& action, const std::string& subjectId,
                         const std::string& text);
  std::string groupNames_(const std::vector<std::string>& groupIds) const;
  std::string accountNames_(const std::vector<std::string>& accountIds) const;

  StateCore& core_;
  std::map<std::string, std::string> bookActor_;
  std::map<std::string, AccountCaps> grantedAccountCaps_;
  std::map<std::string, std::set<std::string>> keyedBuckets_;
  std::map<std::string, std::map<std::string, std::string>> syncedDocDigests_;
  bool membersHydrated_ = false;
  // Every coroutine here watches this before its first co_await and checks it after each.
  Lifetime lifetime_;
};

}  // namespace voma
