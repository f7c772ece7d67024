/*
 * Turns a claimed invite into an open, syncing book and decides which claims may do so. The public
 * entry points end up in `join`, which first waits out any running sync round and refuses the
 * claim, then rewrites the catalog entry, the member list and the remembered keys, and last runs
 * the first sync. The refusals come before the first change, so a refused claim leaves the book as
 * it was. The install steps edit the rows shared through the state core, and the writes to storage
 * follow them. After each suspension the lifetime is checked before any member is used again,
 * since the object may have ended meanwhile.
 */
#include "state/profile/app_profile.h"
#include "state/members/book_join.h"

#include <QDebug>

#include <typeinfo>

#include "domain/pairing/cloud_address.h"
#include "state/cloud_sync.h"
#include "state/members/join_host.h"
#include "state/owned_task.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

inline constexpr std::int64_t kJoinedMemberColor = 0xff1b4d3e;

// The match is exact, so an unknown word, or "Owner" with a capital, becomes a plain member and
// never gains the owner's rights.
MemberRole claimedRole(const std::string& role) {
  if (role == "viewer") return MemberRole::viewer;
  if (role == "owner") return MemberRole::owner;
  return MemberRole::member;
}

}  // namespace

Book joinedBookStub(const ClaimedBook& claim) {
  Book book;
  book.id = claim.bookId;
  book.name = "账本";
  book.mode = BookMode::private_;
  book.baseCurrency = "CNY";
  book.serverUrl = claim.serverUrl;
  book.tlsPin = claim.tlsPin;
  return book;
}

// Both sides are normalized before comparing, so two spellings of one address that normalize alike
// still match. A missing address or pin on the held book is compared as empty text.
bool claimMayTake(const Book* held, const ClaimedBook& claim) {
  if (!held) return true;
  return held->mode != BookMode::local &&
         normalizeCloudUrl(held->serverUrl.value_or("")) == normalizeCloudUrl(claim.serverUrl) &&
         normalizeCloudPin(held->tlsPin.value_or("")) == normalizeCloudPin(claim.tlsPin);
}

Person joinedSelfMember(const ClaimedBook& claim, const std::string& deviceId, const std::string& deviceCode,
                        const std::string& givenName) {
  Person me;
  // Without a member id in the claim, the device id serves as the member's id.
  me.id = claim.memberId.empty() ? deviceId : claim.memberId;
  me.name = givenName;
  me.kind = DeviceKind::human;
  me.role = claimedRole(claim.role);
  me.color = kJoinedMemberColor;
  me.icon = "user";
  me.deviceCode = deviceCode;
  // The device is listed even when the member has an id of its own, so the record can still be
  // found by device.
  me.devices = std::vector<MemberDevice>{MemberDevice{deviceId, deviceCode, 0}};
  std::vector<std::string> accountIds;
  for (const GrantRow& account : claim.accounts) accountIds.push_back(account.id);
  // Set even when the claim names no account: an empty list says "no grants", which differs from a
  // list that is absent.
  me.grantedAccountIds = accountIds;
  // An owner's rights come from the role, so no groups are attached; `installMember` likewise
  // leaves the claim's groups out for an owner.
  if (me.role != MemberRole::owner) me.permGroupIds = claim.groupIds();
  return me;
}

// Runs `join` and turns an exception into false. The refusals inside `join` return before
// `openJoined` arms the opening state, so only the exception path has to clear it here.
QCoro::Task<bool> BookJoin::acceptInvite(ClaimedBook claim) {
  const LifeWatch alive = lifetime_.watch();
  // Copied before the claim is moved into `join`, because the handler below still needs the id.
  const std::string bookId = claim.bookId;
  try {
    co_return co_await join(std::move(claim));
  } catch (const std::exception& e) {
    // Only the type: a failure's text may quote what the invite carried.
    alive.check();
    opening_.clear(bookId);
    qWarning().noquote() << QString::fromStdString("voma accept invite " + bookId + " failed " + typeid(e).name());
    core_.notifyListeners();
  }
  co_return false;
}

QCoro::Task<bool> BookJoin::join(ClaimedBook claim) {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = claim.bookId;
  // A running round could still change this book's rows, so it is left to settle before anything
  // is judged or replaced.
  if (core_.sync().syncRunning(bookId)) {
    co_await core_.sync().settleRound(bookId);
    alive.check();
  }
  // Asked after the wait, since the round may have sent the last waiting changes. Installing over
  // unsent ones would replace the state they belong to.
  if (core_.sync().hasOutbound(bookId)) co_return false;
  if (!claimMayTake(core_.bookById(bookId), claim)) {
    qWarning().noquote() << QString::fromStdString("voma accept invite " + bookId + " refused: the book is held here apart from that cloud");
    co_return false;
  }
  installBook(claim);
  // What this device knew of the book's sync is read again by the next round.
  members_.forgetKeyedBuckets(bookId);
  // Comes before `rememberJoin`, so that the old memory is gone before the claim's keys are
  // recorded.
  co_await core_.sync().clearCloudMemory(bookId);
  alive.check();
  installMember(claim);
  openJoined(bookId);

  // The local shared pointer keeps this sync client alive across the suspensions below.
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  co_await cloud->rememberJoin(bookId, claim.deks);
  alive.check();
  // The book is written before the first sync, so a join whose pull fails can be taken up again
  // from what is stored.
  co_await core_.persistBook(bookId, {});
  alive.check();
  core_.trackWrite(openingHost_.persistCatalog());
  core_.notifyListeners();

  const SyncRunOutcome first = co_await host_.syncBook(bookId);
  alive.check();
  const bool awaiting = co_await cloud->awaitingJoinPull(bookId);
  alive.check();
  // The first pull is over, whatever it brought.
  opening_.clear(bookId);
  core_.notifyListeners();
  // A round without an error is not enough: if the first pull is still awaited, the answer is
  // false and `retryJoin` can continue from there.
  co_return !first.status && !first.removed && !awaiting;
}

QCoro::Task<bool> BookJoin::retryJoin(ClaimedBook claim) {
  const LifeWatch alive = lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const std::string bookId = claim.bookId;
  bool joinedBefore = false;
  // Only a held book is asked about its pull. One missing from the catalog, or one whose first
  // pull is already over, goes through `acceptInvite` instead.
  if (core_.bookById(bookId)) {
    joinedBefore = co_await cloud->awaitingJoinPull(bookId);
    alive.check();
  }
  if (!joinedBefore) co_return co_await acceptInvite(std::move(claim));
  const SyncRunOutcome round = co_await host_.syncBook(bookId);
  alive.check();
  if (round.status || round.removed) co_return false;
  const bool awaiting = co_await cloud->awaitingJoinPull(bookId);
  alive.check();
  co_return !awaiting;
}

QCoro::Task<std::vector<ClaimedBook>> BookJoin::pendingInvites(std::string serverUrl, std::string pin) {
  const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
  const LifeWatch alive = lifetime_.watch();
  std::vector<ClaimedBook> claimed = co_await cloud->pendingInvites(serverUrl, pin);
  alive.check();
  // The server may hand a package out again after it was used: a book this device
  // already joined is not offered twice.
  std::erase_if(claimed, [this](const ClaimedBook& claim) {
    // Both tests are needed: a book marked as joined but no longer in the catalog is offered
    // again.
    return core_.isJoinedBook(claim.bookId) && core_.bookById(claim.bookId);
  });
  // Whatever sync client answered, a package counts only for the cloud polled
  // and never takes a book held here apart from that cloud.
  std::erase_if(claimed, [this, &pin](const ClaimedBook& claim) {
    const bool fits = normalizeCloudPin(claim.tlsPin) == normalizeCloudPin(pin) &&
                      claimMayTake(core_.bookById(claim.bookId), claim);
    if (!fits) {
      qWarning().noquote() << QString::fromStdString("voma join skipped an invite package for " + claim.bookId +
                                                     ": another pin, or a book held here apart from that cloud");
    }
    return !fits;
  });
  // Picking comes after the filters, so a package dropped above cannot be the one chosen for its
  // book.
  co_return pickPendingInvites(claimed);
}

void BookJoin::installBook(const ClaimedBook& claim) {
  if (!core_.bookById(claim.bookId)) {
    std::vector<Book> books = core_.rows().books;
    books.push_back(joinedBookStub(claim));
    core_.rows().books = std::move(books);
    // Marked as joined before the defaults are filled in, because that step tells joined books
    // from others.
    openingHost_.noteJoined(claim.bookId);
    // A joined book gets neither default groups nor default features here.
    core_.ensureLedgerDefaults();
  }
  // Runs for new and held books alike. A held entry keeps its name and currency and only has its
  // cloud fields reset.
  for (Book& each : core_.rows().books) {
    if (each.id != claim.bookId) continue;
    each.mode = BookMode::private_;
    each.serverUrl = claim.serverUrl;
    each.tlsPin = claim.tlsPin;
    each.cloudInitializing = false;
  }
}

void BookJoin::installMember(const ClaimedBook& claim) {
  const Person me = joinedSelfMember(claim, core_.thisDevice().deviceId, core_.thisDevice().deviceCode, profile_.selfGivenName());
  members_.setMembers(claim.bookId, {me});
  // For anyone but the owner, the claim's groups replace those held for this book, while the
  // groups of other books stay in place.
  if (me.role != MemberRole::owner) {
    std::vector<PermissionGroup> groups;
    for (const PermissionGroup& group : core_.rows().groups) {
      if (group.bookId != claim.bookId) groups.push_back(group);
    }
    groups.insert(groups.end(), claim.groups.begin(), claim.groups.end());
    core_.rows().groups = std::move(groups);
    core_.markIdsStale();
  }
  // The actor takes effect in memory at once; the preference write is only tracked, and the join
  // does not wait for it.
  members_.setActor(claim.bookId, me.id);
  core_.trackWrite(startOwned(lifetime_.watch(), [this] { return members_.saveActors(); }));
}

// Has no suspension point, so no other task on this thread sees the book half opened. The armed
// pull state lasts until `join` or the handler in `acceptInvite` clears it.
void BookJoin::openJoined(const std::string& bookId) {
  openingHost_.markLoaded(bookId);
  opening_.armJoinPull(bookId);
  // Needed for a book already in the catalog, which `installBook` does not mark as joined.
  openingHost_.noteJoined(bookId);
  openingHost_.markModeKnown(bookId);
  core_.rows().currentBookId = bookId;
  openingHost_.releaseOthers(bookId);
}

}  // namespace voma
