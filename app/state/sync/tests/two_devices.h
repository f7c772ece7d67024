#pragma once
// Two computers sharing a cloud book through one loopback sync server, for tests
// and benchmarks. Each `TestDevice` has a home of its own (vault folder, INI
// preferences, in-memory secure store) and an `AppState` loaded from it as the
// program loads one, with the real sync client and a coordination on a clock that
// moves only when the test says so: rounds run when a test asks for them.
// `restart()` drops a device's state and loads a new one from the same home, as
// after a crash. Nothing here uses gtest, so benchmarks can use it too.
#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <filesystem>

#include "domain/crypto/book_crypto.h"
#include "domain/common/json.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_device.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/app_state_sync_host.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/tests/manual_sync_clock.h"
#include "state/tx_id_scan.h"
#include "state/tests/run_to_end.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_join.h"
#include "state/devices/owner_device_desk.h"
#include "state/members/member_invites.h"
#include "tests/event_pump.h"
#include "domain/records/account_draft.h"

namespace voma {

// Puts a joined book in place on a device the way joining will, until it exists.
struct TwoDevicesAccess {
  static void installJoinedBook(AppState& state, const Book& row) {
    state.books.push_back(row);
    state.joinedBooks_.insert(row.id);
    state.ensureLedgerDefaults();
    state.markLoaded_(row.id);
    state.modeKnown_.insert(row.id);
    state.currentBookId = row.id;
    state.releaseOthers_(row.id);
    state.persistBook(row.id);
    state.persistCatalog();
    state.notifyListeners();
  }
  static StateSyncHost& syncHost(AppState& state) { return static_cast<StateSyncHost&>(*state.syncHost_); }
  // The entries' ids taken in as opening a book takes them in (read off the UI
  // thread), so that the next new id does not read them all.
  static void markTxIds(AppState& state) {
    state.idMark_.adoptTxScan(scanTxIds(state.transactions), state.transactions);
  }
};

}  // namespace voma

namespace voma::tests {

inline void ensureTestApp() {
  static int argc = 1;
  static char name[] = "two_devices";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` or the time is up; false when it gave up.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) pumpEvents();
  return done();
}


class TestDevice {
 public:
  explicit TestDevice(std::string label) : label_(std::move(label)) {
    ensureTestApp();
    if (!home_.isValid()) throw std::runtime_error("no temporary home");
    restart();
  }
  ~TestDevice() { stop(); }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  AppState& state() { return *state_; }
  CloudCoordination& coordination() { return *coordination_; }
  ManualSyncClock& clock() { return *clock_; }
  const std::string& label() const { return label_; }
  std::shared_ptr<MemorySecretStore> secrets() const { return secrets_; }

  // A new state on the same home; what the old one still had to write is
  // written first (a crash after the writes landed).
  AppState& restart() {
    stop();
    auto clock = std::make_unique<ManualSyncClock>();
    clock_ = clock.get();
    coordination_ = std::make_shared<CloudCoordination>(std::move(clock));
    AppStateEnv env;
    env.preferencesFile = home_.filePath("prefs.ini");
    BookStorePaths paths;
    paths.appSupportDir = std::filesystem::path(home_.path().toStdString()) / "support";
    paths.documentsDir = std::filesystem::path(home_.path().toStdString()) / "docs";
    env.vaultPaths = paths;
    env.secrets = secrets_;
    env.sync = coordination_;
    runToEnd([&]() -> QCoro::Task<> { state_ = co_await AppState::load(env); }());
    // As binding the cloud identity will: this device's ids and member carry
    // its sync device id, so two devices never mint the same entry id.
    state_->device.deviceId = syncIdentity().id;
    state_->deviceCardText = syncIdentity().card().payload();
    return *state_;
  }

  // This device's identity on sync servers (made on first use).
  SyncDevice syncIdentity() const {
    SyncSecrets sync(secrets_, {});
    return resultOf(sync.device());
  }

  // The book's sync state as this device keeps it.
  Json syncState(const std::string& bookId) const {
    SyncSecrets sync(secrets_, {});
    return resultOf(sync.bookState(bookId));
  }

  // Opens the book as the shell does and waits for its contents and the round
  // that entering it starts.
  void open(const std::string& bookId) {
    state_->opening().requestBook(bookId);
    if (!waitFor([&] { return state_->bookContentsReady(bookId); })) {
      throw std::runtime_error(label_ + ": the book never opened");
    }
    settle(bookId);
  }

  // One round of the book as the coordination runs it; its writes are flushed after.
  SyncReport round(const std::string& bookId, bool maintain = true, bool pullFirst = true) {
    settle(bookId);
    if (std::getenv("VOMA_TWO_DEVICES_TRACE")) qDebug().noquote() << "voma test round on" << QString::fromStdString(label_);
    SyncReport report;
    runToEnd([&]() -> QCoro::Task<> { report = co_await coordination_->syncBookNow(bookId, maintain, pullFirst); }());
    flush();
    return report;
  }

  // Waits for a round the state started by itself, and for every write.
  void settle(const std::string& bookId) {
    runToEnd(coordination_->settleRound(bookId));
    flush();
  }

  void flush() { runToEnd(state_->flushPendingWrites().settled()); }

  std::vector<std::string> queue(const std::string& bookId) const { return coordination_->outbox().queueOf(bookId); }

 private:
  void stop() {
    if (!state_) return;
    flush();
    state_.reset();
    coordination_.reset();
    clock_ = nullptr;
  }

  std::string label_;
  QTemporaryDir home_;
  std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
  std::shared_ptr<CloudCoordination> coordination_;
  ManualSyncClock* clock_ = nullptr;
  std::unique_ptr<AppState> state_;
};

// A book as one device holds it, one canonical text per record: equal digests,
// equal books.
// A new book in CNY with one cash account.
inline NewBookOptions cashBookOptions(const std::string& name) {
  NewBookOptions options;
  options.name = name;
  options.baseCurrency = "CNY";
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  options.accounts = {cash};
  return options;
}

// A local book on `device` with one cash account, holding `count` entries
// ("entry 0", "entry 1", …, a minute apart) written to its vault at once, as a
// pull writes them: nothing is queued for a server. Their ids are taken in as
// when the book was opened.
inline std::string localBookWithEntries(TestDevice& device, const std::string& name, int count) {
  AppState& state = device.state();
  runToEnd(state.catalog().addBook(cashBookOptions(name)));
  const std::string bookId = state.currentBookId;
  const std::string accountId = state.accountsOf(bookId).front().id;
  std::vector<Tx> txs;
  for (int i = 0; i < count; ++i) {
    Tx tx;
    tx.id = "tx-local-" + std::to_string(i) + "-" + state.device.deviceId;
    tx.bookId = bookId;
    tx.accountId = accountId;
    tx.amountCents = 100 + i;
    tx.note = "entry " + std::to_string(i);
    tx.happenedAt = Clock::fromMillis(1'700'000'000'000 + i * 60'000LL);
    tx.at = 1'700'000'000'000 + i;
    txs.push_back(tx);
  }
  state.transactions.insert(state.transactions.end(), txs.begin(), txs.end());
  TwoDevicesAccess::markTxIds(state);
  runToEnd(state.persistPulledTxs(std::move(txs)));
  device.flush();
  return bookId;
}

struct BookDigest {
  std::map<std::string, std::string> txs;       // id → the entry's sync text
  std::map<std::string, std::string> accounts;  // id → name and currency
  std::map<std::string, std::string> categories;
  bool operator==(const BookDigest&) const = default;
};

inline BookDigest bookDigest(AppState& state, const std::string& bookId) {
  BookDigest digest;
  for (const Tx& tx : state.transactions) {
    if (tx.bookId == bookId) digest.txs[tx.id] = syncPlainJson(txSyncPlain(tx));
  }
  for (const Account& account : state.accountsOf(bookId)) {
    digest.accounts[account.id] = account.name + " " + account.currency;
  }
  for (const Category& category : state.categoriesOf(bookId)) digest.categories[category.id] = category.name;
  return digest;
}

// The entries the server holds for the book, opened with the bucket keys the
// device keeps: the last "tx_put" of every entry not voided after it.
inline std::map<std::string, std::string> serverTxs(const test::LoopbackSyncServer& server, const TestDevice& device,
                                                    const std::string& bookId) {
  std::map<std::string, Bytes> keys;
  const Json state = device.syncState(bookId);
  if (state.contains("deks") && state["deks"].is_object()) {
    for (const auto& [bucket, key] : state["deks"].items()) {
      if (key.is_string()) keys[bucket] = base64ToBytes(key.get<std::string>()).value_or(Bytes{});
    }
  }
  std::map<std::string, std::string> txs;
  for (const auto& [bucket, box] : server.storedOps(bookId)) {
    const auto key = keys.find(bucket);
    if (key == keys.end()) continue;
    const std::optional<Bytes> sealed = base64ToBytes(box);
    if (!sealed) continue;
    const std::optional<Bytes> plain = openSyncBoxesLoose({key->second}, {*sealed}).front();
    if (!plain) continue;
    const Json record = Json::parse(std::string(plain->begin(), plain->end()), nullptr, false);
    if (!record.is_object()) continue;
    if (record.value("kind", "") == "tx_put") {
      const Json& tx = record["tx"];
      txs[tx.value("id", "")] = syncPlainJson(record);
    } else if (record.value("kind", "") == "tx_void") {
      txs.erase(record.value("txId", ""));
    }
  }
  return txs;
}

// A loopback server and two devices, A and B, that come to share one cloud book.
class TwoDevices {
 public:
  // Account keys travel one of two ways: 0, the older one, where the server hands
  // account buckets out as grants with keys wrapped by the registering device;
  // 2, where the server grants accounts from a registration's "account_access"
  // and the devices holding a key answer the key requests it leaves.
  explicit TwoDevices(int accountKeyProtocol = 0) { server.setAccountKeyProtocol(accountKeyProtocol); }

  // A makes a cloud book with one cash account; its first round puts the book
  // on the server. Answers the book's id.
  std::string cloudBookOnA(const std::string& name = "Home") {
    NewBookOptions options = cashBookOptions(name);
    options.mode = BookMode::private_;
    options.serverUrl = server.address();
    options.tlsPin = server.pin();
    options.serverKey = "create-token";
    runToEnd(a.state().catalog().addBook(options));
    const std::string bookId = a.state().currentBookId;
    a.settle(bookId);
    const SyncReport report = a.round(bookId);
    if (report.status) throw std::runtime_error("A's first round failed: " + *report.status);
    return bookId;
  }

  // A's local book becomes a cloud book on the test server; nothing runs yet.
  void turnCloudOnA(const std::string& bookId) {
    BookUpdate update;
    update.mode = BookMode::private_;
    update.serverUrl = server.address();
    update.tlsPin = server.pin();
    update.serverKey = "create-token";
    a.state().catalog().updateBook(bookId, update);
  }

  // Test-only stand-in for inviting B and B joining, until invitations exist:
  // A binds B's device card to its owner member and pushes, which registers B's
  // device on the server with its grants and the bucket keys wrapped to it; B
  // gets the book's row and a sync state that says it joined and still waits
  // for its first pull. Swap this one function for the real invitation.
  void joinBOwnerDevice(const std::string& bookId) {
    const SyncDevice joiner = b.syncIdentity();
    AppState& owner = a.state();
    std::vector<Person> members = owner.members().membersOf(bookId);
    for (Person& member : members) {
      if (member.role != MemberRole::owner) continue;
      std::vector<MemberDevice> devices = member.boundDevices();
      devices.push_back(MemberDevice{joiner.id, joiner.card().payload(), 0});
      PersonChanges changes;
      changes.devices = devices;
      changes.replaceDevices = true;
      member = member.copyWith(changes);
    }
    owner.members().setMembers(bookId, members);
    owner.persistBook(bookId);
    a.coordination().enqueueKeys(bookId, {"catalog", "acl"});
    // A push alone: a pull first would settle A's device list against the
    // server, which does not know B yet, and drop B before it is registered.
    const SyncReport registered = a.round(bookId, true, false);
    if (registered.status) throw std::runtime_error("A's round registering B failed: " + *registered.status);
    if (!server.hasDevice(bookId, joiner.id)) throw std::runtime_error("B's device is not on the book's server");

    SyncSecrets sync(b.secrets(), {});
    runToEnd(sync.saveBook(bookId, Json{{"joined", true}, {"awaitPull", true}}));
    const Book* shared = owner.bookById(bookId);
    Book row;
    row.id = bookId;
    row.name = shared->name;
    row.baseCurrency = shared->baseCurrency;
    row.mode = BookMode::private_;
    row.serverUrl = shared->serverUrl;
    row.tlsPin = shared->tlsPin;
    TwoDevicesAccess::installJoinedBook(b.state(), row);
    b.flush();
  }

  // B comes in the way a user brings a device in: A invites B's device card with
  // the groups (of A's current book) and adds it to the members, its push
  // registers B; B finds the package on the server and joins, first pull
  // included. Refusals and a join that does not complete throw. Answers the
  // invitation's ticket.
  std::string inviteB(const std::string& bookId, const std::vector<std::string>& groupIds) {
    return invite(b, bookId, groupIds);
  }

  // The same for any further device, a member named after its label.
  std::string invite(TestDevice& joiner, const std::string& bookId, const std::vector<std::string>& groupIds) {
    AppState& owner = a.state();
    const DeviceCard card = joiner.syncIdentity().card();
    InviteRequest request;
    request.card = card;
    request.groupIds = groupIds;
    request.accountIds = owner.members().accountsForGroups(groupIds, bookId);
    const InviteOutcome outcome = resultOf(owner.memberInvites().inviteDevice(request));
    if (outcome.error) throw std::runtime_error("A's invitation failed: " + *outcome.error);
    if (!owner.memberInvites().addDeviceMember(joiner.label(), card.payload(), DeviceKind::human, "", groupIds)) {
      throw std::runtime_error("A did not add " + joiner.label() + " to the members");
    }
    const SyncReport pushed = a.round(bookId);
    if (pushed.status) throw std::runtime_error("A's round after the invitation failed: " + *pushed.status);
    joins(joiner, bookId);
    return outcome.ticket.value_or("");
  }

  // A adds B's device as one of its own devices, with the owner's rights over
  // the whole book; B finds the enrolment on the server and joins as above.
  void addBAsOwnerDevice(const std::string& bookId, const std::string& name = "Phone") {
    AppState& owner = a.state();
    const ExtraDevice request{owner.members().meOf(bookId).id, b.syncIdentity().card().payload(), true, bookId, name, std::nullopt};
    if (const CloudWord refused = resultOf(owner.ownerDeviceDesk().addExtraDevice(request))) {
      throw std::runtime_error("A did not add B as its own device: " + *refused);
    }
    const SyncReport pushed = a.round(bookId);
    if (pushed.status) throw std::runtime_error("A's round after adding its device failed: " + *pushed.status);
    bJoins(bookId);
  }

  // B claims the package the server holds for it and joins, first pull included.
  void bJoins(const std::string& bookId) { joins(b, bookId); }

  void joins(TestDevice& joiner, const std::string& bookId) {
    AppState& s = joiner.state();
    const std::vector<ClaimedBook> claims = resultOf(s.bookJoin().pendingInvites(server.address(), server.pin()));
    const auto claim = std::find_if(claims.begin(), claims.end(), [&](const ClaimedBook& c) { return c.bookId == bookId; });
    if (claim == claims.end()) throw std::runtime_error(joiner.label() + " found no invitation to the book");
    if (!resultOf(s.bookJoin().acceptInvite(*claim))) throw std::runtime_error(joiner.label() + "'s join did not complete");
    joiner.flush();
  }

  // Both devices hold the cloud book; B took its first pull.
  std::string sharedBook() {
    const std::string bookId = cloudBookOnA();
    joinBOwnerDevice(bookId);
    const SyncReport joined = b.round(bookId);
    if (joined.status) throw std::runtime_error("B's join pull failed: " + *joined.status);
    return bookId;
  }

  test::LoopbackSyncServer server;
  TestDevice a{"A"};
  TestDevice b{"B"};
};

}  // namespace voma::tests
