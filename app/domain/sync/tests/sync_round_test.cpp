/*
 * Runs whole sync rounds against the loopback server and checks three things: the report returned,
 * the requests the server received and the book state left in the secure store. A RoundRig
 * supplies all of these, and its book-keys double is set to return errors or to throw in the
 * middle of a round. rig.args() copies rig.book, and state is saved under rig.book.id, so a test
 * that changes the book on the rig does so before either call. The last test skips the round and
 * calls fail() on a hand-made SyncRoundWork.
 */
#include <gtest/gtest.h>

#include "domain/sync/sync_box.h"
#include "domain/sync/sync_locked.h"
#include "domain/sync/sync_round_work_io.h"
#include "domain/sync/tests/sync_round_rig.h"

namespace voma {
namespace {

using test::RoundRig;

// The path must match in full, so "/v1/books" does not pick up requests for a single book's
// devices. The server's record covers the whole test, so the size of the result counts repeats
// over several rounds.
std::vector<test::LoopbackSyncServer::Received> requestsTo(const RoundRig& rig, const std::string& method,
                                                           const std::string& path) {
  std::vector<test::LoopbackSyncServer::Received> found;
  for (const auto& request : rig.server.received()) {
    if (request.method == method && request.path == path) found.push_back(request);
  }
  return found;
}

Account account(const std::string& id) {
  Account out;
  out.id = id;
  out.name = id;
  return out;
}

// The server starts with "book1" alone, so switching the rig to "book2" makes the round take the
// creation path.
TEST(SyncRoundCreate, ANewBookIsCreatedAndItsFirstBucketsRegisteredWithKeysOnlyThisDeviceOpens) {
  RoundRig rig;
  rig.book.id = "book2";
  SyncBookArgs args = rig.args();
  args.accounts = {account("acc1")};
  const SyncReport report = rig.round(args);
  EXPECT_EQ(report.status, std::nullopt);

  const auto created = requestsTo(rig, "POST", "/v1/books");
  // An ASSERT, because the next check reads created[0], which does not exist when the count is
  // zero.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].body, R"({"book_id":"book2","protocol":"voma-sync/1","kind":"human","sign_pubkey":")" +
                                 rig.device.signPub + R"(","enc_pubkey":")" + rig.device.encPub + R"("})");

  const Json state = rig.state();
  const std::string acl = "acl-" + rig.device.id;
  // The order matters as well as the content: header, then this device's acl bucket, then the
  // accounts. The loop below builds the expected registration in the same order.
  EXPECT_EQ(state["buckets"], Json({"header", acl, "acc1"}));
  Json buckets = Json::array();
  Json grants = Json::array();
  Json wraps = Json::array();
  for (const std::string& id : {std::string("header"), acl, std::string("acc1")}) {
    const Bytes key = *base64ToBytes(state["deks"][id].get<std::string>());
    EXPECT_EQ(key.size(), 32u);
    // Opening the stored wrap with this device's own seed must give back the very key held in
    // "deks", which ties the two halves of the state together.
    EXPECT_EQ(openSyncWrap(rig.device.encSeed, *base64ToBytes(state["wraps"][id].get<std::string>())), key) << id;
    buckets.push_back({{"bucket_id", id}, {"type", id == "header" ? "header" : id == acl ? "acl" : "account"}});
    grants.push_back({{"bucket_id", id}, {"cap", "write"}, {"epoch", 1}});
    // The server must be sent the same wrap text that was saved locally, not a second wrap of the
    // same key.
    wraps.push_back({{"bucket_id", id}, {"ciphertext", state["wraps"][id]}});
  }
  const Json expected{{"kind", "human"},     {"sign_pubkey", rig.device.signPub}, {"enc_pubkey", rig.device.encPub},
                      {"book_cap", "admin"}, {"buckets", buckets},                {"grants", grants},
                      {"wrapped_keys", wraps}};
  const auto registered = requestsTo(rig, "PUT", "/v1/books/book2/devices/" + rig.device.id);
  ASSERT_EQ(registered.size(), 1u);
  // The bodies are compared as text, so an extra member or a bucket, grant or wrap out of order
  // fails the test.
  EXPECT_EQ(registered[0].body, expected.dump());

  // The next round finds the book made by this device and registers nothing again.
  EXPECT_EQ(rig.round(args).status, std::nullopt);
  // The count includes the first round, so a second registration would make it 2.
  EXPECT_EQ(requestsTo(rig, "PUT", "/v1/books/book2/devices/" + rig.device.id).size(), 1u);
  EXPECT_EQ(rig.state()["deks"], state["deks"]);
}

// The saved state has a key for the header but no "wraps" at all. The round has to add the missing
// wrap around that key; minting a new one would change "deks" and fail the first comparison.
TEST(SyncRoundCreate, AHeldKeyWithoutThisDevicesWrapIsWrappedNeverReplaced) {
  RoundRig rig;
  rig.book.id = "book2";
  const Bytes held(32, 0x42);
  rig.saveState(Json{{"deks", {{"header", bytesToBase64(held)}}}});
  EXPECT_EQ(rig.round(rig.args()).status, std::nullopt);
  const Json state = rig.state();
  EXPECT_EQ(state["deks"]["header"], bytesToBase64(held));
  EXPECT_EQ(openSyncWrap(rig.device.encSeed, *base64ToBytes(state["wraps"]["header"].get<std::string>())), held);
}

// Each case sets up the server and the local state for one standing of this device, then checks
// the status, the two flags and how many times it registered itself.
TEST(SyncRoundCreate, ABookOnTheServerIsJoinedRegisteredAgainOrRefusedByWhoThisDeviceIsThere) {
  enum class Here { plainDevice, onlyAdminNoHeaderKey, strangerNoHeaderKey, strangerWithHeaderKey, removed };
  struct Case {
    Here here;
    std::optional<std::string> status;
    bool removed;
    bool joined;
    std::size_t registrations;
  };
  const Case cases[] = {
      {Here::plainDevice, std::nullopt, false, true, 0},
      {Here::onlyAdminNoHeaderKey, std::nullopt, false, false, 1},
      {Here::strangerNoHeaderKey, "exists", false, false, 0},
      {Here::strangerWithHeaderKey, std::nullopt, false, false, 0},
      {Here::removed, "missing", true, false, 0},
  };
  for (const Case& c : cases) {
    RoundRig rig;  // the rig's device is the only admin of "book1"
    const SyncDevice other = mintSyncDevice();
    // The only-admin case stays on "book1". The others move to "book2", whose admin is another
    // device, so this device is a stranger there unless it is added below.
    if (c.here != Here::onlyAdminNoHeaderKey) {
      rig.server.addBook("book2", test::ServerDevice{other.id, "human", other.signPub, other.encPub, "admin"});
      rig.book.id = "book2";
    }
    if (c.here == Here::plainDevice || c.here == Here::removed) {
      rig.server.addDevice("book2", test::ServerDevice{rig.device.id, "human", rig.device.signPub, rig.device.encPub,
                                                       "member"});
    }
    // The removed device holds the header key just as the stranger does. What sets the two apart
    // is that it was added to the book and then taken off, and that turns a round without an error
    // into "missing".
    if (c.here == Here::strangerWithHeaderKey || c.here == Here::removed) {
      rig.saveState(Json{{"deks", {{"header", bytesToBase64(Bytes(32, 1))}}}});
    }
    if (c.here == Here::removed) rig.server.removeDevice("book2", rig.device.id);
    const SyncReport report = rig.round(rig.args());
    // A scoped enum cannot be streamed into a failure message, so the case is shown by its number,
    // from 0 for plainDevice to 4 for removed.
    const int here = static_cast<int>(c.here);
    EXPECT_EQ(report.status, c.status) << here;
    EXPECT_EQ(report.removed, c.removed) << here;
    // A state with no "joined" entry counts as not joined.
    EXPECT_EQ(rig.state().value("joined", false), c.joined) << here;
    EXPECT_EQ(requestsTo(rig, "PUT", "/v1/books/" + rig.book.id + "/devices/" + rig.device.id).size(), c.registrations)
        << here;
  }
}

TEST(SyncRoundChecks, BadIdsAndMissingServersStopBeforeAnyRequest) {
  struct Case {
    std::function<void(RoundRig&, SyncBookArgs&)> change;
    std::string status;
  };
  // The changes go to args.book and not rig.book, since args already holds its own copy by the
  // time they run.
  const Case cases[] = {
      {[](RoundRig&, SyncBookArgs& args) { args.book.id = std::string(65, 'b'); }, "invalid_book"},
      {[](RoundRig&, SyncBookArgs& args) { args.accounts = {account("a b")}; }, "invalid_account"},
      {[](RoundRig&, SyncBookArgs& args) { args.accounts = {account("")}; }, "invalid_account"},
      {[](RoundRig&, SyncBookArgs& args) { args.book.tlsPin.reset(); }, "connect"},
      {[](RoundRig&, SyncBookArgs& args) { args.book.serverUrl = ""; }, "connect"},
      {[](RoundRig&, SyncBookArgs& args) { args.book.serverKey.reset(); }, "connect"},
  };
  for (const Case& c : cases) {
    RoundRig rig;
    SyncBookArgs args = rig.args();
    args.queueKeys = {"header", "tx:t1"};
    c.change(rig, args);
    // The rig's constructor has already stored the device identity, so the check compares the
    // count before and after instead of expecting an empty store.
    const std::size_t entries = rig.store->entries().size();
    const SyncReport report = rig.round(args);
    EXPECT_EQ(report.status, c.status);
    // A round that stops early must hand back every queued key as failed, or the caller could take
    // unsent changes for sent ones.
    EXPECT_EQ(report.failedKeys, args.queueKeys) << c.status;
    EXPECT_EQ(rig.server.requests(), 0) << c.status;
    EXPECT_EQ(rig.store->entries().size(), entries) << c.status;
  }
  // A joined book needs no create token.
  RoundRig rig;
  rig.saveState(Json{{"joined", true}});
  SyncBookArgs args = rig.args();
  args.book.serverKey.reset();
  EXPECT_EQ(rig.round(args).status, std::nullopt);
}

// The hook throws from inside mergeGrantedDeks, so the round is already under way when it fails.
// The exception must not reach the caller: it becomes a status, and all queued keys come back as
// failed.
TEST(SyncRoundErrors, FailuresDuringTheRoundBecomeReportsWithTheirWordFolded) {
  struct Case {
    std::function<void()> thrower;
    bool joined;
    CloudSyncPhase phase;
    std::string status;
    bool removed;
  };
  // Builds a hook that throws the given word. It keeps only the pointer, which is enough for
  // string literals because they last for the whole program.
  const auto word = [](const char* w) { return [w] { throw CloudSyncException(w); }; };
  // "not_found" marks the book removed only where it was joined before; the same word on a book
  // not yet joined gives "missing" with removed left false.
  const Case cases[] = {
      {[] { throw SyncLocked(); }, true, CloudSyncPhase::push, "submit", false},
      {word("not_found"), true, CloudSyncPhase::push, "missing", true},
      {word("not_found"), false, CloudSyncPhase::push, "missing", false},
      {word("forbidden"), true, CloudSyncPhase::push, "forbidden", false},
      {[] { throw std::runtime_error("Connection reset by peer"); }, true, CloudSyncPhase::push, "connect", false},
      // Refused while this device is still on the book: a clock out of step, not a removal.
      {word("forbidden"), true, CloudSyncPhase::pull, "forbidden", false},
  };
  for (const Case& c : cases) {
    RoundRig rig;
    rig.saveState(Json{{"joined", c.joined}, {"deks", {{"header", bytesToBase64(Bytes(32, 1))}}}});
    rig.keys.onMerge = c.thrower;
    SyncBookArgs args = rig.args(c.phase);
    args.queueKeys = {"header", "tx:t1"};
    const SyncReport report = rig.round(args);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.removed, c.removed) << c.status;
    EXPECT_EQ(report.failedKeys, args.queueKeys) << c.status;
    EXPECT_TRUE(report.done.empty());
  }
}

// Both rounds fail with the same "forbidden" from the hook. Only the server's device list changes
// between them, so the removed flag must come from looking there and not from the word itself.
TEST(SyncRoundErrors, APullRefusedAfterTheDeviceLeftTheBookMarksItRemoved) {
  RoundRig rig;
  const SyncDevice other = mintSyncDevice();
  rig.server.addBook("book2", test::ServerDevice{other.id, "human", other.signPub, other.encPub, "admin"});
  rig.server.addDevice("book2", test::ServerDevice{rig.device.id, "human", rig.device.signPub, rig.device.encPub,
                                                   "member"});
  rig.book.id = "book2";
  rig.saveState(Json{{"joined", true}});
  rig.keys.onMerge = [] { throw CloudSyncException("forbidden"); };
  EXPECT_FALSE(rig.round(rig.args(CloudSyncPhase::pull)).removed);
  rig.server.removeDevice("book2", rig.device.id);
  const SyncReport report = rig.round(rig.args(CloudSyncPhase::pull));
  // The status keeps the refusal as it was; the removal shows in the flag alone.
  EXPECT_EQ(report.status, "forbidden");
  EXPECT_TRUE(report.removed);
}

// One failure is set at a time and cleared before the next, because an earlier error would stop
// the round before the later step is reached. With both cleared, the owner returned by the merge
// is saved, and as it is this device, "keeper" is set too.
TEST(SyncRoundSteps, DocumentAndKeyRepairErrorsStopTheRoundAndANewOwnerIsSaved) {
  RoundRig rig;
  rig.saveState(Json{{"joined", true}});
  rig.keys.docError = "doc_bucket";
  EXPECT_EQ(rig.round(rig.args()).status, "submit");
  rig.keys.docError.reset();
  rig.keys.repairError = "conflict";
  EXPECT_EQ(rig.round(rig.args()).status, "submit");
  rig.keys.repairError.reset();
  rig.keys.owner = rig.device.id;
  EXPECT_EQ(rig.round(rig.args()).status, std::nullopt);
  EXPECT_EQ(rig.state()["owner"], rig.device.id);
  EXPECT_EQ(rig.state()["keeper"], true);
}

TEST(SyncRoundFail, TheReportOfAStopFoldsItsWordAndNamesWhatIsLeft) {
  struct Case {
    std::string word;
    bool joined;
    CloudSyncPhase phase;
    std::string status;
    bool removed;
  };
  // "removed" sets the flag even for a book not joined, while "not_found" needs joined to be true.
  // The last row shows that a connection error is recognised inside a longer message and in any
  // letter case.
  const Case cases[] = {
      {"removed", false, CloudSyncPhase::push, "missing", true},
      {"not_found", true, CloudSyncPhase::push, "missing", true},
      {"not_found", false, CloudSyncPhase::pull, "missing", false},
      {"forbidden", true, CloudSyncPhase::pull, "forbidden", false},
      {"locked", true, CloudSyncPhase::push, "submit", false},
      {"need_sync", false, CloudSyncPhase::push, "submit", false},
      {"acl_key", false, CloudSyncPhase::push, "submit", false},
      {"Socket CONNECTION lost", false, CloudSyncPhase::push, "connect", false},
  };
  RoundRig rig;
  for (const Case& c : cases) {
    SyncBookArgs args = rig.args(c.phase);
    args.queueKeys = {"header", "tx:a", "catalog", "tx:b"};
    SyncRoundWork work = newRoundWork(args, *rig.client, rig.keys, SyncBookPlace{"book1", "", ""});
    // The joined flag is set on the work itself, so nothing has to be saved to the store for
    // fail() to see it.
    work.state = Json{{"joined", c.joined}};
    work.reportDigests["tx:a"] = "d1";
    // Of the four queued keys "tx:a" and "catalog" are done, so "header" and "tx:b" are left as
    // failed, in queue order. The count of 3 and the digests already gathered pass into the report
    // unchanged.
    const SyncReport report = work.fail(c.word, {"tx:a", "catalog"}, 3);
    EXPECT_EQ(report.status, c.status) << c.word;
    EXPECT_EQ(report.removed, c.removed) << c.word;
    EXPECT_EQ(report.failedKeys, (std::vector<std::string>{"header", "tx:b"}));
    EXPECT_EQ(report.done, (std::vector<std::string>{"tx:a", "catalog"}));
    EXPECT_EQ(report.pushedCount, 3);
    EXPECT_EQ(report.digests.at("tx:a"), "d1");
  }
}

}  // namespace
}  // namespace voma
