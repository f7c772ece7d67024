#include "state/profile/app_profile.h"
#include "state/members/book_join.h"

#include <QDebug>

#include <typeinfo>

#include "domain/pairing/cloud_address.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

inline constexpr std::int64_t kJoinedMemberColor = 0xff1b4d3e;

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

bool claimMayTake(const Book* held, const ClaimedBook& claim) {
  if (!held) return true;
  return held->mode != BookMode::local &&
         normalizeCloudUrl(held->serverUrl.value_or("")) == normalizeCloudUrl(claim.serverUrl) &&
         normalizeCloudPin(held->tlsPin.value_or("")) == normalizeCloudPin(claim.tlsPin);
}

Person joinedSelfMember(const ClaimedBook& claim, const std::string& deviceId, const std::string& deviceCode,
                        const std::string& givenName) {
  Person me;
  me.id = claim.memberId.empty() ? deviceId : claim.memberId;
  me.name = givenName;
  me.kind = DeviceKind::human;
  me.role = claimedRole(claim.role);
  me.color = kJoinedMemberColor;
  me.icon = "user";
  me.deviceCode = deviceCode;
  me.devices = std::vector<MemberDevice>{MemberDevice{deviceId, deviceCode, 0}};
  std::vector<std::string> accountIds;
  for (const GrantRow& account : claim.accounts) accountIds.push_back(account.id);
  me.grantedAccountIds = accountIds;
  if (me.role != MemberRole::owner) me.permGroupIds = claim.groupIds();
  return me;
}

QCoro::Task<bool> BookJoin::acceptInvite(ClaimedBook claim) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const std::string bookId = claim.bookId;
  try {
    co_return co_await join(std::move(claim));
  } catch (const std::exception& e) {
    // Only the type: a failure's text may quote what the invite carried.
    alive.check();
    state.opening().clear(bookId);
    qWarning().noquote() << QString::fromStdString("voma accept invite " + bookId + " failed " + typeid(e).name());
    state.notifyListeners();
  }
  co_return false;
}

QCoro::Task<bool> BookJoin::join(ClaimedBook claim) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const std::string bookId = claim.bookId;
  if (state.sync_->syncRunning(bookId)) {
    co_await state.sync_->settleRound(bookId);
    alive.check();
  }
  if (state.sync_->hasOutbound(bookId)) co_return false;
  if (!claimMayTake(state.bookById(bookId), claim)) {
    qWarning().noquote() << QString::fromStdString("voma accept invite " + bookId + " refused: the book is held here apart from that cloud");
    co_return false;
  }
  installBook(claim);
  // What this device knew of the book's sync is read again by the next round.
  state.members().forgetKeyedBuckets(bookId);
  co_await state.sync_->clearCloudMemory(bookId);
  alive.check();
  installMember(claim);
  openJoined(bookId);

  const std::shared_ptr<CloudSync> cloud = state.cloud_;
  co_await cloud->rememberJoin(bookId, claim.deks);
  alive.check();
  co_await state.persistBook(bookId);
  alive.check();
  state.trackWrite(state.persistCatalog());
  state.notifyListeners();

  const SyncRunOutcome first = co_await state.syncBook(bookId);
  alive.check();
  const bool awaiting = co_await cloud->awaitingJoinPull(bookId);
  alive.check();
  // The first pull is over, whatever it brought.
  state.opening().clear(bookId);
  state.notifyListeners();
  co_return !first.status && !first.removed && !awaiting;
}

QCoro::Task<bool> BookJoin::retryJoin(ClaimedBook claim) {
  AppState& state = state_;
  const LifeWatch alive = state.lifetime_.watch();
  const std::shared_ptr<CloudSync> cloud = state.cloud_;
  const std::string bookId = claim.bookId;
  bool joinedBefore = false;
  if (state.bookById(bookId)) {
    joinedBefore = co_await cloud->awaitingJoinPull(bookId);
    alive.check();
  }
  if (!joinedBefore) co_return co_await acceptInvite(std::move(claim));
  const SyncRunOutcome round = co_await state.syncBook(bookId);
  alive.check();
  if (round.status || round.removed) co_return false;
  const bool awaiting = co_await cloud->awaitingJoinPull(bookId);
  alive.check();
  co_return !awaiting;
}

QCoro::Task<std::vector<ClaimedBook>> BookJoin::pendingInvites(std::string serverUrl, std::string pin) {
  const std::shared_ptr<CloudSync> cloud = state_.cloud_;
  const LifeWatch alive = state_.lifetime_.watch();
  std::vector<ClaimedBook> claimed = co_await cloud->pendingInvites(serverUrl, pin);
  alive.check();
  // The server may hand a package out again after it was used: a book this device
  // already joined is not offered twice.
  std::erase_if(claimed, [this](const ClaimedBook& claim) {
    return state_.joinedBooks_.contains(claim.bookId) && state_.bookById(claim.bookId);
  });
  // Whatever sync client answered, a package counts only for the cloud polled
  // and never takes a book held here apart from that cloud.
  std::erase_if(claimed, [this, &pin](const ClaimedBook& claim) {
    const bool fits = normalizeCloudPin(claim.tlsPin) == normalizeCloudPin(pin) &&
                      claimMayTake(state_.bookById(claim.bookId), claim);
    if (!fits) {
      qWarning().noquote() << QString::fromStdString("voma join skipped an invite package for " + claim.bookId +
                                                     ": another pin, or a book held here apart from that cloud");
    }
    return !fits;
  });
  co_return pickPendingInvites(claimed);
}

void BookJoin::installBook(const ClaimedBook& claim) {
  AppState& state = state_;
  if (!state.bookById(claim.bookId)) {
    std::vector<Book> books = state.books;
    books.push_back(joinedBookStub(claim));
    state.books = std::move(books);
    state.joinedBooks_.insert(claim.bookId);
    // A joined book gets neither default groups nor default features here.
    state.ensureLedgerDefaults();
  }
  for (Book& each : state.books) {
    if (each.id != claim.bookId) continue;
    each.mode = BookMode::private_;
    each.serverUrl = claim.serverUrl;
    each.tlsPin = claim.tlsPin;
    each.cloudInitializing = false;
  }
}

void BookJoin::installMember(const ClaimedBook& claim) {
  AppState& state = state_;
  const Person me = joinedSelfMember(claim, state.device.deviceId, state.device.deviceCode, state.profile().selfGivenName());
  state.members().setMembers(claim.bookId, {me});
  if (me.role != MemberRole::owner) {
    std::vector<PermissionGroup> groups;
    for (const PermissionGroup& group : state.permGroups_) {
      if (group.bookId != claim.bookId) groups.push_back(group);
    }
    groups.insert(groups.end(), claim.groups.begin(), claim.groups.end());
    state.permGroups_ = std::move(groups);
    state.markIdsStale();
  }
  state.members().setActor(claim.bookId, me.id);
  state.trackWrite(state.startTask_([&state](LifeWatch) { return state.members().saveActors(); }));
}

void BookJoin::openJoined(const std::string& bookId) {
  AppState& state = state_;
  state.markLoaded_(bookId);
  state.opening().armJoinPull(bookId);
  state.joinedBooks_.insert(bookId);
  state.modeKnown_.insert(bookId);
  state.currentBookId = bookId;
  state.releaseOthers_(bookId);
}

}  // namespace voma
