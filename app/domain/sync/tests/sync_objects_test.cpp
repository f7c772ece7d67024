#include <gtest/gtest.h>

#include <QtGlobal>

#include "domain/sync/sync_box.h"
#include "domain/sync/sync_objects.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::SyncRig;

// Every bucket in these tests gets this same key. It is fixed so that a test can open a stored box
// itself.
const Bytes kBucketKey(32, 0x5a);

// Bytes that differ from their neighbours, so a shifted or cut copy won't compare equal. The cast
// wraps at 256: index 8 gives 255 and index 9 gives 286 - 256 = 30.
Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + 7);
  return bytes;
}

// Both ends of the range give the same word: an empty object is "too_large" just like one a single
// byte over. The largest allowed size must go all the way through and come back unchanged.
TEST(SyncObjects, SizesAtTheBoundAndNothingSentOutsideIt) {
  SyncRig rig;
  rig.holdBucket("acc-1", kBucketKey);
  EXPECT_EQ(runSync(putObject(*rig.client, rig.book, "acc-1", "empty", {})), "too_large");
  EXPECT_EQ(runSync(putObject(*rig.client, rig.book, "acc-1", "over", pattern(kSyncObjectMaxBytes + 1))), "too_large");
  EXPECT_EQ(rig.server.requests(), 0);

  const Bytes largest = pattern(kSyncObjectMaxBytes);
  EXPECT_EQ(runSync(putObject(*rig.client, rig.book, "acc-1", "largest", largest)), std::nullopt);
  // The server holds only the box: the bytes open under the bucket key and nothing else.
  const auto stored = rig.server.object("book1", "largest");
  ASSERT_TRUE(stored);
  // Sealing adds 28 bytes, so the limit applies to the plain bytes and the stored box may be
  // larger than it.
  EXPECT_EQ(stored->size(), kSyncObjectMaxBytes + 28);
  EXPECT_EQ(openSyncBoxes({kBucketKey}, {*stored}).front(), largest);
  EXPECT_EQ(runSync(getObject(*rig.client, rig.book, "largest")), largest);
}

// Ids are checked first, then the server settings, then the key. None of these cases may reach the
// network, which the request count of 0 confirms after the loop.
TEST(SyncObjects, UploadChecksComeInOrder) {
  SyncRig rig;
  rig.holdBucket("acc-1", kBucketKey);
  Book noServer = rig.book;
  // Without its TLS pin the book counts as having no server, even though its address is still set.
  noServer.tlsPin.reset();
  const struct {
    Book book;
    std::string bucket;
    std::string object;
    std::optional<std::string> word;
  } cases[] = {
      {rig.book, "acc-1", "a/b", "invalid"},
      {rig.book, "acc 1", "obj", "invalid"},
      {noServer, "acc-1", "obj", "missing_server"},
      {rig.book, "acc-2", "obj", "read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runSync(putObject(*rig.client, c.book, c.bucket, c.object, pattern(10))), c.word) << c.bucket << c.object;
  }
  EXPECT_EQ(rig.server.requests(), 0);
  // A bucket this device holds a key for but may only read: the server's word.
  rig.holdBucket("acc-3", kBucketKey);
  rig.server.grant("book1", "acc-3", rig.device.id, "read");
  EXPECT_EQ(runSync(putObject(*rig.client, rig.book, "acc-3", "obj", pattern(10))), "forbidden");
}

TEST(SyncObjects, ALockedAppGivesLockedAndAnUnreachableServerConnect) {
  SyncRig rig;
  rig.holdBucket("acc-1", kBucketKey);
  // Shares the store with the rig's own client, so the bucket key is there and the lock alone
  // causes the refusal.
  CloudSyncClient lockedClient(rig.store, SyncAppLock{true, std::nullopt});
  EXPECT_EQ(runSync(putObject(lockedClient, rig.book, "acc-1", "obj", pattern(10))), "locked");

  Book away = rig.book;
  away.serverUrl = "https://127.0.0.1:1";
  EXPECT_EQ(runSync(putObject(*rig.client, away, "acc-1", "obj", pattern(10))), "connect");
  EXPECT_EQ(runSync(deleteObject(*rig.client, away, "obj")), "connect");
  // A download has no error word, so an unreachable server looks the same as a missing object.
  EXPECT_EQ(runSync(getObject(*rig.client, away, "obj")), std::nullopt);
}

TEST(SyncObjects, DownloadsWithoutABucketOrKeyGiveNothingAndDeletesAreIdempotent) {
  SyncRig rig;
  rig.holdBucket("acc-1", kBucketKey);
  ASSERT_EQ(runSync(putObject(*rig.client, rig.book, "acc-1", "obj", pattern(100))), std::nullopt);
  EXPECT_EQ(runSync(getObject(*rig.client, rig.book, "obj")), pattern(100));
  EXPECT_EQ(runSync(getObject(*rig.client, rig.book, "missing")), std::nullopt);

  // The key is gone from this device: nothing, not an error.
  Json state = test::runTask(rig.client->secrets().bookState("book1"));
  state["deks"].erase("acc-1");
  test::runTask(rig.client->secrets().saveBook("book1", state));
  EXPECT_EQ(runSync(getObject(*rig.client, rig.book, "obj")), std::nullopt);

  // The second delete finds no object and still reports success, so a repeated delete needs no
  // special handling.
  EXPECT_EQ(runSync(deleteObject(*rig.client, rig.book, "obj")), std::nullopt);
  EXPECT_EQ(runSync(deleteObject(*rig.client, rig.book, "obj")), std::nullopt);
  EXPECT_FALSE(rig.server.object("book1", "obj"));
  EXPECT_EQ(runSync(deleteObject(*rig.client, rig.book, "../obj")), "invalid");
}

std::vector<std::string> deviceIds(std::size_t count, const std::string& prefix) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(i));
  return ids;
}

// Too many devices cancel the whole call; the list is not cut down to 32. Thirty-three valid ids
// therefore send nothing.
TEST(SyncWakeups, AtMostThirtyTwoValidDevicesAndAnEmptyListStillPosted) {
  SyncRig rig;
  runSync(wakeup(*rig.client, rig.book, deviceIds(33, "d"), "doc1", "expense"));
  EXPECT_EQ(rig.server.requests(), 0);

  // With 31 valid ids and 9 bad ones the list has 40 entries, yet it is posted. The limit is thus
  // counted after the bad ids are dropped. The last bad one is 65 characters long.
  std::vector<std::string> mixed = deviceIds(31, "d");
  for (const std::string& bad : std::vector<std::string>{"", "a b", "a/b", "a.b", "x?y", "d#1", "é", "d 2", std::string(65, 'd')}) {
    mixed.push_back(bad);
  }
  ASSERT_EQ(mixed.size(), 40u);
  runSync(wakeup(*rig.client, rig.book, mixed, "doc1", "expense"));
  // An empty device list is still worth a post, but a bad document id is not, so these two calls
  // add only one wakeup.
  runSync(wakeup(*rig.client, rig.book, {}, "doc2", ""));
  runSync(wakeup(*rig.client, rig.book, {rig.device.id}, "bad id", ""));
  const std::vector<std::string> posted = rig.server.wakeups("book1");
  ASSERT_EQ(posted.size(), 2u);
  const Json first = Json::parse(posted[0]);
  EXPECT_EQ(first["devices"], Json(deviceIds(31, "d")));
  // Compared as text because the order of the keys matters here as well as their values. An empty
  // kind leaves its key out altogether.
  EXPECT_EQ(posted[1], R"({"doc_id":"doc2","devices":[],"todo":true})");
  EXPECT_EQ(first.dump().substr(0, 10), R"({"doc_id":)");
  EXPECT_EQ(first["kind"], "expense");

  // A book in local mode posts nothing, so the count stays at 2.
  Book local = rig.book;
  local.mode = BookMode::local;
  runSync(wakeup(*rig.client, local, {rig.device.id}, "doc1", ""));
  EXPECT_EQ(rig.server.wakeups("book1").size(), 2u);
}

TEST(SyncTodo, HintsOfThisDeviceAndKeepingSome) {
  SyncRig rig;
  runSync(wakeup(*rig.client, rig.book, {rig.device.id}, "doc1", "expense"));
  runSync(wakeup(*rig.client, rig.book, {rig.device.id}, "doc2", ""));
  const auto hints = runSync(todo(*rig.client, rig.book));
  ASSERT_TRUE(hints);
  EXPECT_EQ(*hints, (std::vector<TodoHint>{{"doc1", "expense"}, {"doc2", ""}}));

  // The list names what to keep, so doc1 is dropped on the server. The invalid id is filtered out
  // without spoiling the rest of the call.
  runSync(keepTodo(*rig.client, rig.book, {"doc2", "not valid"}));
  EXPECT_EQ(rig.server.todoOf("book1", rig.device.id), std::vector<std::string>{"doc2"});
  const int before = rig.server.requests();
  // More than 1000 ids send nothing at all, while exactly 1000 go out in one request.
  runSync(keepTodo(*rig.client, rig.book, deviceIds(1001, "doc")));
  EXPECT_EQ(rig.server.requests(), before);
  runSync(keepTodo(*rig.client, rig.book, deviceIds(1000, "doc")));
  EXPECT_EQ(rig.server.requests(), before + 1);
}

// Bad entries are skipped one at a time, but a bad frame loses the reply: "docs" that is no list,
// a reply that is no object, or text that is not JSON gives nullopt. A missing "docs" is an empty
// list instead. Numbers are turned into text, so 7 and 3 become "7" and "3".
TEST(SyncTodo, RepliesReadLeniently) {
  const struct {
    const char* body;
    std::optional<std::vector<TodoHint>> hints;
  } cases[] = {
      {R"({"docs":["text",5,{"doc_id":"doc1"}]})", std::vector<TodoHint>{{"doc1", ""}}},
      {R"({"docs":[{"doc_id":"a/b"},{"doc_id":7,"kind":3},{"doc_id":null},{"doc_id":"d","kind":"pay"}]})",
       std::vector<TodoHint>{{"7", "3"}, {"d", "pay"}}},
      {R"({})", std::vector<TodoHint>{}},
      {R"({"docs":"x"})", std::nullopt},
      {R"([])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(todoHintsFromReply(c.body), c.hints) << c.body;
}

}  // namespace
}  // namespace voma

namespace voma {
namespace {

// Where capture puts its lines. Qt takes a plain function as its handler, which can't carry a
// pointer to the test's own list. Null means that nothing is collected.
std::vector<std::string>* capturedLines = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (capturedLines) capturedLines->push_back(message.toStdString());
}

// Covers an upload that works, one the server refuses, one with the app locked, a missing download
// and a broken connection, since each may log on its own path.
TEST(SyncObjects, NoSecretReachesALogLine) {
  std::vector<std::string> lines;
  capturedLines = &lines;
  const QtMessageHandler previous = qInstallMessageHandler(capture);
  {
    // The rig lives in an inner block so that it is torn down while the handler and the list are
    // still in place.
    SyncRig rig;
    rig.holdBucket("acc-1", kBucketKey);
    rig.holdBucket("acc-2", kBucketKey);
    rig.server.grant("book1", "acc-2", rig.device.id, "read");
    runSync(putObject(*rig.client, rig.book, "acc-1", "ok", pattern(64)));
    runSync(putObject(*rig.client, rig.book, "acc-2", "refused", pattern(64)));
    CloudSyncClient lockedClient(rig.store, SyncAppLock{true, std::nullopt});
    runSync(putObject(lockedClient, rig.book, "acc-1", "locked", pattern(64)));
    runSync(getObject(*rig.client, rig.book, "missing"));
    // Set after the other calls, so their lines come from normal exchanges and the ones that
    // follow from a connection that fails.
    rig.server.setFault(test::SyncFault::dropConnection);
    runSync(putObject(*rig.client, rig.book, "acc-1", "dropped", pattern(64)));
    runSync(getObject(*rig.client, rig.book, "ok"));

    const std::vector<std::string> secrets{bytesToBase64(kBucketKey), bytesToBase64(rig.device.signSeed),
                                           bytesToBase64(rig.device.encSeed), "create-token"};
    // An empty log would pass the search below without proving anything.
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  // The earlier handler goes back first, and only then is the pointer cleared; lines is still
  // alive at both steps.
  qInstallMessageHandler(previous);
  capturedLines = nullptr;
}

}  // namespace
}  // namespace voma
