/*
 * Runs each cloud operation of the app as a coroutine that builds what it needs, awaits one
 * function of the sync domain and hands back its answer. Operations that take a `CloudSyncClient`
 * get a fresh one from `client()`, while those that need only the stored sync state build a
 * `SyncSecrets` from the same store. Between calls the object shares just the store, the lock
 * function and the book keys, so calls need no set order here. `syncBook` does more than forward:
 * it also lets go of the round's large key collections afterwards.
 */
#include "state/sync/server_cloud_sync.h"


#include "domain/sync/blank_book_keys.h"
#include "domain/sync/book_server_admin.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/member_access.h"
#include "domain/sync/doc_buckets.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/owner_buckets.h"
#include "domain/sync/sync_round.h"
#include "domain/sync/sync_state_queries.h"

namespace voma {

// Without book keys a `BlankBookKeys` takes their place, so `bookKeys_` always points to an object
// and `syncBook` can dereference it unchecked. The parameter is tested before the chosen branch
// moves it.
ServerCloudSync::ServerCloudSync(std::shared_ptr<SecretStore> store, std::function<SyncAppLock()> lock,
                                 std::shared_ptr<SyncBookKeys> bookKeys)
    : store_(std::move(store)),
      lock_(std::move(lock)),
      bookKeys_(bookKeys ? std::move(bookKeys) : std::make_shared<BlankBookKeys>()) {}

// The lock function is called anew for each client, so it must stay callable for as long as this
// object is used; an empty one would throw here. The store is shared by all clients, the lock
// value belongs to one.
std::unique_ptr<CloudSyncClient> ServerCloudSync::client() const {
  return std::make_unique<CloudSyncClient>(store_, lock_());
}

// Each call keeps its client in its own frame: nothing here outlives the call.
QCoro::Task<std::optional<std::string>> ServerCloudSync::successorCloudId(Book book) {
  const std::unique_ptr<CloudSyncClient> own = client();
  const std::optional<std::vector<std::string>> admins = co_await ownerAdminIds(*own, std::move(book));
  // Three answers leave here: none when the list of administrators could not be had, an empty
  // string when the list is empty, otherwise its first id. With "d1" and "d2" listed the answer is
  // "d1". A caller must keep the first two apart.
  if (!admins) co_return std::nullopt;
  co_return admins->empty() ? std::string() : admins->front();
}

QCoro::Task<CloudWord> ServerCloudSync::leaveBook(Book book, std::string successor) {
  const std::unique_ptr<CloudSyncClient> own = client();
  // The `voma::` is needed: inside the class the plain name finds this method, which hides the
  // free function of the same name. The same holds for the other qualified calls below.
  co_return co_await voma::leaveBook(*own, std::move(book), std::move(successor));
}

QCoro::Task<CloudWord> ServerCloudSync::deleteRemote(Book book) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await deleteRemoteBook(*own, std::move(book));
}

QCoro::Task<CloudWord> ServerCloudSync::removeDevice(Book book, std::string deviceId) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await removeBookDevice(*own, std::move(book), std::move(deviceId));
}

// Parameters come by value because a coroutine may suspend: its frame then owns them, and the
// caller's strings may be gone before the work resumes. References here could dangle.
QCoro::Task<CloudWord> ServerCloudSync::reserveBookSlot(std::string bookId, std::string createToken, std::string pin,
                                                        std::string server) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::reserveBookSlot(*own, std::move(bookId), std::move(createToken), std::move(pin),
                                           std::move(server));
}

QCoro::Task<CloudWord> ServerCloudSync::putObject(Book book, std::string bucketId, std::string objectId, Bytes bytes) {
  const std::unique_ptr<CloudSyncClient> own = client();
  // Bucket and object id are both strings, so swapping them would still compile; the bucket goes
  // first. The bytes are moved all the way, which spares a copy of the whole object.
  co_return co_await voma::putObject(*own, std::move(book), std::move(bucketId), std::move(objectId), std::move(bytes));
}

QCoro::Task<std::optional<Bytes>> ServerCloudSync::getObject(Book book, std::string objectId) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::getObject(*own, std::move(book), std::move(objectId));
}

QCoro::Task<CloudWord> ServerCloudSync::deleteObject(Book book, std::string objectId) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::deleteObject(*own, std::move(book), std::move(objectId));
}

// Nothing is returned, so a caller cannot tell from the result whether the wake-up went through;
// `keepTodo` is the same.
QCoro::Task<void> ServerCloudSync::wakeup(Book book, std::vector<std::string> deviceIds, std::string docId,
                                          std::string kind) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_await voma::wakeup(*own, std::move(book), std::move(deviceIds), std::move(docId), std::move(kind));
}

QCoro::Task<std::optional<std::vector<TodoHint>>> ServerCloudSync::todo(Book book) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::todo(*own, std::move(book));
}

QCoro::Task<void> ServerCloudSync::keepTodo(Book book, std::vector<std::string> ids) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_await voma::keepTodo(*own, std::move(book), std::move(ids));
}

QCoro::Task<SyncReport> ServerCloudSync::syncBook(SyncBookArgs args) {
  const std::unique_ptr<CloudSyncClient> own = client();
  // A share of its own keeps the book keys alive in this frame until the round ends, even if this
  // object goes away while the round is suspended.
  const std::shared_ptr<SyncBookKeys> keys = bookKeys_;
  // `args` is passed without a move because its queue keys and protected keys are still needed
  // below. Moving it here could leave the two releases with nothing to let go.
  SyncReport report = co_await runSyncRound(*own, *keys, args);
  // A round's queue keys grew on the UI thread and are let go there in turns (its
  // copy of the entries lets itself go so, whoever holds the last share).
  releaseInTurns(std::make_shared<std::vector<std::string>>(std::move(args.queueKeys)));
  // Moving the set into a shared holder leaves `args` with no entries to free when this frame
  // ends. Both releases must come after the awaited round, which may still read the keys until
  // then.
  releaseOnWorker(std::make_shared<std::set<std::string>>(std::move(args.protectedKeys)));
  co_return report;
}

QCoro::Task<CloudWord> ServerCloudSync::ensureOwnerBuckets(Book book, std::vector<std::string> accountIds,
                                                           std::string bookCap, std::string memberId) {
  const std::unique_ptr<CloudSyncClient> own = client();
  // The free function takes the account ids before the book, the other way round from this method.
  // The capability and member id that follow are both strings, so the compiler would not notice
  // them swapped.
  co_return co_await voma::ensureOwnerBuckets(*own, std::move(accountIds), std::move(book), std::move(bookCap),
                                              std::move(memberId));
}

QCoro::Task<void> ServerCloudSync::forgetBook(std::string bookId) {
  // `secrets` is a local of the coroutine, so it lives in the frame until the awaited call has
  // finished. Starting that call without awaiting it here would leave it with a destroyed object.
  SyncSecrets secrets(store_, lock_());
  co_await secrets.forgetBook(std::move(bookId));
}

// Read without the book's lock, as every query of its sync state: a job running
// meanwhile may save a newer state after this answer.
QCoro::Task<bool> ServerCloudSync::isJoined(std::string bookId) {
  SyncSecrets secrets(store_, lock_());
  co_return co_await secrets.isJoined(std::move(bookId));
}

QCoro::Task<CloudWord> ServerCloudSync::enrollMember(Book book, Enrolment enrolment) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::enrollMember(*own, std::move(book), std::move(enrolment));
}

QCoro::Task<std::vector<ClaimedBook>> ServerCloudSync::pendingInvites(std::string serverUrl, std::string pin) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::pendingInvites(*own, std::move(serverUrl), std::move(pin));
}

QCoro::Task<void> ServerCloudSync::rememberJoin(std::string bookId, std::map<std::string, std::string> deks) {
  // Takes a client, unlike `awaitingJoinPull` and `finishJoinPull`, which work on `SyncSecrets`
  // alone. The map of keys is moved on, so no further copy of it is made here.
  const std::unique_ptr<CloudSyncClient> own = client();
  co_await voma::rememberJoin(*own, std::move(bookId), std::move(deks));
}

QCoro::Task<bool> ServerCloudSync::awaitingJoinPull(std::string bookId) {
  SyncSecrets secrets(store_, lock_());
  co_return co_await syncAwaitingJoinPull(secrets, std::move(bookId));
}

}  // namespace voma

// ---- owner devices and key distribution -------------------------------------

namespace voma {

QCoro::Task<std::optional<DeviceCard>> ServerCloudSync::identity() {
  SyncSecrets secrets(store_, lock_());
  co_return co_await secrets.identity();
}

QCoro::Task<std::optional<std::vector<std::string>>> ServerCloudSync::deviceIds(Book book) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await bookDeviceIds(*own, std::move(book));
}

QCoro::Task<std::optional<BookDeviceList>> ServerCloudSync::deviceList(Book book) {
  const std::unique_ptr<CloudSyncClient> own = client();
  BookDeviceList list;
  // One request fills three parts: the administrators come back as the result, all ids and the
  // invitation states through the two callbacks. These write into `list` by reference, which holds
  // because `list` stays in this frame until the await is over.
  const std::optional<std::vector<std::string>> admins = co_await ownerAdminIds(
      *own, std::move(book), [&list](std::set<std::string> ids) { list.allIds = std::move(ids); },
      [&list](std::map<std::string, InviteState> states) { list.invites = std::move(states); });
  // Without administrators the whole answer is dropped, even what the callbacks have already
  // stored, so a caller never gets a half-filled list. An empty list of administrators is still an
  // answer and passes.
  if (!admins) co_return std::nullopt;
  list.adminIds = *admins;
  co_return list;
}

QCoro::Task<std::vector<DeviceCard>> ServerCloudSync::adminPeers(Book book, KnownDeviceKeys known) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::adminPeers(*own, std::move(book), std::move(known));
}

QCoro::Task<std::optional<std::string>> ServerCloudSync::recordedOwner(std::string bookId) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::recordedOwner(*own, std::move(bookId));
}

QCoro::Task<CloudWord> ServerCloudSync::putMemberAccess(Book book, MemberAccess access) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::putMemberAccess(*own, std::move(book), std::move(access));
}

// Read without the book's lock, as `isJoined`.
QCoro::Task<std::optional<SyncBookFacts>> ServerCloudSync::bookFacts(std::string bookId) {
  SyncSecrets secrets(store_, lock_());
  co_return co_await syncBookFactsOf(secrets, std::move(bookId));
}

QCoro::Task<void> ServerCloudSync::finishJoinPull(std::string bookId) {
  SyncSecrets secrets(store_, lock_());
  co_await syncFinishJoinPull(secrets, std::move(bookId));
}

QCoro::Task<bool> ServerCloudSync::takeKeeperNew(std::string bookId) {
  SyncSecrets secrets(store_, lock_());
  co_return co_await syncTakeKeeperNew(secrets, std::move(bookId));
}

// Documents and skipped ids are this call's own copies or moved values, so later changes to the
// caller's collections do not reach a sealing under way.
QCoro::Task<DocSealResult> ServerCloudSync::sealSettledDocs(Book book, std::vector<BookDoc> docs,
                                                            std::set<std::string> skipped) {
  const std::unique_ptr<CloudSyncClient> own = client();
  co_return co_await voma::sealSettledDocs(*own, std::move(book), std::move(docs), std::move(skipped));
}

}  // namespace voma
