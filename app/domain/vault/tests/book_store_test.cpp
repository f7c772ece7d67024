/*
 * Runs the vault against real files in a temporary folder, with the secret store held in memory.
 * Tests close a store and open another over the same folder and secrets to see what survives a
 * restart, a damaged file, a move from an older place or a locked secret store. Others follow
 * revision numbers through single, batch, whole-kind and configuration writes, reading the table
 * directly where the store's own answers would hide deleted rows. The listing tests cover progress
 * and a store that closes while a listing still waits.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/common/state_error.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {
namespace fs = std::filesystem;
using test::runTask;

const Bytes kBookKey(32, 0x42);

// paths_ and secrets_ outlive each store, so opening again acts as a restart of the same home. A
// test that needs a home without a device key replaces secrets_ as well as the folder.
class BookStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureQtApp();
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    paths_.appSupportDir = root_ / "support";
    paths_.documentsDir = root_ / "docs";
    // Two older places, so that a test can leave the first one empty and put a vault in the
    // second.
    paths_.olderVaultDirs = {root_ / "cwd" / kOlderDatabasesFolder, root_ / "prog" / kOlderDatabasesFolder};
  }

  std::unique_ptr<BookStore> openStore() { return runTask(BookStore::open(secrets_, paths_)); }

  // The message of a failed open. A store that opens is closed again at once and gives "no error",
  // which shows up readably in a failed comparison.
  std::string openError() {
    try {
      openStore();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  }

  // Rows as (kind, id, rev, deleted), read straight from the file.
  std::vector<std::tuple<std::string, std::string, std::int64_t, int>> rawRows(const std::string& bookId) {
    // Uses a connection of its own, so the deleted rows and exact revisions that BookStore leaves
    // out of its listings can be seen.
    sqlite3* db = nullptr;
    sqlite3_open((paths_.appSupportDir / kVaultFileName).c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, id, rev, deleted FROM blobs WHERE book_id = ? ORDER BY kind, id", -1, &stmt,
                       nullptr);
    sqlite3_bind_text(stmt, 1, bookId.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::tuple<std::string, std::string, std::int64_t, int>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), sqlite3_column_int64(stmt, 2),
                        sqlite3_column_int(stmt, 3));
    }
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }

  QTemporaryDir dir_;
  fs::path root_;
  BookStorePaths paths_;
  std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
};

// Catches StateError alone; another exception passes through and fails the test instead of being
// taken for the expected refusal.
std::string stateError(const std::function<void()>& action) {
  try {
    action();
  } catch (const StateError& error) {
    return error.what();
  }
  return "no error";
}

// Ids run from `from` upwards and the amount equals the number: txItems(1, 5) gives the single
// item t-5 with amount 5.
std::vector<PayloadItem> txItems(int count, int from = 0) {
  std::vector<PayloadItem> items;
  for (int i = from; i < from + count; ++i) {
    const std::string id = "t-" + std::to_string(i);
    items.push_back({id, Json{{"id", id}, {"amount", i}}});
  }
  return items;
}

// Opening the stream truncates, so a file already there, such as a vault, is replaced as a whole.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST_F(BookStoreTest, FirstOpenCreatesTheVaultAndTheDeviceKey) {
  auto store = openStore();
  ASSERT_TRUE(fs::exists(paths_.appSupportDir / kVaultFileName));
  const std::string entry = secrets_->entries().at(kDeviceKeyEntry);
  EXPECT_EQ(base64ToBytes(entry), store->deviceKey());
  // The first store closes before the next opens, so the second key has to come from the secret
  // store and not from memory.
  store.reset();
  EXPECT_EQ(openStore()->deviceKey(), base64ToBytes(entry));
}

// An empty entry counts as a missing key. With no rows nothing depends on the old key and a new
// one is made; after one row is stored, the open fails and leaves the entry as it was.
TEST_F(BookStoreTest, EmptyDeviceKeyEntryIsReplacedOnlyWhileTheVaultIsEmpty) {
  runTask(secrets_->write(kDeviceKeyEntry, ""));
  auto store = openStore();
  EXPECT_EQ(store->deviceKey().size(), 32u);
  store->putPayload(kBookKey, "b", "t-1", "tx", Json{{"id", "t-1"}}, 1);
  store.reset();
  runTask(secrets_->write(kDeviceKeyEntry, ""));
  EXPECT_EQ(openError(), "Device key missing");
  EXPECT_EQ(secrets_->entries().at(kDeviceKeyEntry), "");
}

// A secret store that fails is not the same as one without a key. Making a new key here would cut
// the home off from its wrapped book keys, so the error is passed on and the next open must find
// the old key still in place.
TEST_F(BookStoreTest, FailingSecretStoreStopsTheOpenAndMintsNothing) {
  auto store = openStore();
  const Bytes deviceKey = store->deviceKey();
  runTask(store->saveDeviceWrap("b", kBookKey));
  store->putPayload(kBookKey, "b", "t-1", "tx", Json{{"id", "t-1"}}, 1);
  store.reset();

  secrets_->setFailing(true);
  EXPECT_EQ(openError(), "locked");
  secrets_->setFailing(false);

  store = openStore();
  EXPECT_EQ(store->deviceKey(), deviceKey);
  const auto bookKey = runTask(store->loadDeviceWrap("b"));
  ASSERT_TRUE(bookKey);
  EXPECT_EQ(store->readPayload(*bookKey, "b", "t-1", "tx"), (Json{{"id", "t-1"}}));
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A database of another shape: no table of rows.
std::string tableLessDatabase(const fs::path& scratch) {
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE other (x TEXT); INSERT INTO other VALUES ('kept')", nullptr, nullptr, nullptr);
  // Closed before the file is read, so that the bytes are those of a finished database.
  sqlite3_close(db);
  return readBytes(scratch);
}

std::vector<fs::path> damagedCopies(const fs::path& dir) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(std::string(kVaultFileName) + ".damaged-")) {
      copies.push_back(entry.path());
    }
  }
  // Directory iteration has no set order, so the copies are sorted to keep the result stable.
  std::sort(copies.begin(), copies.end());
  return copies;
}

// A home that had its vault (the device key exists) never opens a vault file
// that is no vault as an empty one: the open fails, the file stays byte for byte,
// and each failed open keeps one more copy beside it without replacing the last.
TEST_F(BookStoreTest, DamagedVaultFailsAndIsKeptAside) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The third case begins with SQLite's own 16-byte header, whose closing zero byte is why the
  // length is given. It looks like a database at the start and fails only further in, where the
  // random bytes fail from the first.
  const Case cases[] = {
      {"empty file", "", "the file is empty"},
      {"database without rows table", tableLessDatabase(root_ / "scratch.db"), "it holds no table of rows"},
      {"no database", std::string("SQLite format 3\0", 16) + std::string(4000, '\x5a'), "it is no readable database"},
      {"random bytes", std::string(5000, '\x07'), "it is no readable database"},
  };
  const fs::path vault = paths_.appSupportDir / kVaultFileName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the folder goes. secrets_ stays, so the home keeps its device key from case to case,
    // and that is what makes an empty or table-less file count as damage here.
    fs::remove_all(paths_.appSupportDir);
    {
      auto store = openStore();
      runTask(store->saveDeviceWrap("b", kBookKey));
      store->putPayload(kBookKey, "b", "t-1", "tx", Json{{"id", "t-1"}}, 1);
    }
    // The store above has closed by now, so no open connection writes to the vault after its bytes
    // are swapped.
    writeFile(vault, c.bytes);

    // The second open meets whatever the first one left behind: it must fail for the same reason
    // and add a copy under a new name.
    for (int open = 0; open < 2; ++open) {
      const std::string error = openError();
      // Only the start of the message is compared, which leaves the text after the reason free.
      EXPECT_TRUE(error.starts_with(std::string("the vault is damaged: ") + c.reason)) << error;
    }
    EXPECT_EQ(readBytes(vault), c.bytes);
    const auto copies = damagedCopies(paths_.appSupportDir);
    ASSERT_EQ(copies.size(), 2u) << "one copy per failed open";
    for (const fs::path& copy : copies) EXPECT_EQ(readBytes(copy), c.bytes) << copy;
  }
}

// A home whose first start stopped before the device key was made kept nothing in
// an empty or table-less file: it becomes the vault. A file that is no database is
// never written over, key or not.
TEST_F(BookStoreTest, VaultFileOfAnUnfinishedFirstStart) {
  const fs::path vault = paths_.appSupportDir / kVaultFileName;
  for (const std::string& bytes : {std::string(), tableLessDatabase(root_ / "scratch.db")}) {
    fs::remove_all(paths_.appSupportDir);
    // A new secret store has no device key, and that is the only difference from the damaged home
    // of the test above.
    secrets_ = std::make_shared<MemorySecretStore>();
    writeFile(vault, bytes);
    auto store = openStore();
    store->putPayload(kBookKey, "b", "t-1", "tx", Json{{"id", "t-1"}}, 1);
    EXPECT_TRUE(store->hasRows());
    EXPECT_TRUE(damagedCopies(paths_.appSupportDir).empty());
  }

  fs::remove_all(paths_.appSupportDir);
  secrets_ = std::make_shared<MemorySecretStore>();
  writeFile(vault, std::string(5000, '\x07'));
  // The file has to be judged before a key is made, as the empty secret store shows below.
  const std::string error = openError();
  EXPECT_TRUE(error.starts_with("the vault is damaged: it is no readable database")) << error;
  EXPECT_EQ(readBytes(vault), std::string(5000, '\x07'));
  EXPECT_TRUE(secrets_->entries().empty()) << "no device key is minted for a damaged vault";
}

TEST_F(BookStoreTest, OlderVaultIsCopiedThroughTheTemporaryFile) {
  {
    // Builds a genuine vault elsewhere under the same secrets_, so its device key still fits after
    // the file is moved into an older place.
    paths_.appSupportDir = root_ / "old-support";
    auto older = openStore();
    older->putPayload(kBookKey, "b", "t-1", "tx", Json{{"id", "t-1"}}, 7);
  }
  // The vault sits in the second older place and the first does not exist, so the search must go
  // on past a missing one.
  const fs::path olderFile = paths_.olderVaultDirs[1] / kVaultFileName;
  fs::create_directories(olderFile.parent_path());
  fs::copy_file(root_ / "old-support" / kVaultFileName, olderFile);
  paths_.appSupportDir = root_ / "support";
  fs::create_directories(paths_.appSupportDir);
  // The suffix is added to the full file name. A stale file of that name must be neither taken for
  // the vault nor allowed to stop the new copy.
  const fs::path temp = (paths_.appSupportDir / kVaultFileName).string() + ".migrating";
  writeFile(temp, "left over from a failed copy");

  auto store = openStore();
  EXPECT_EQ(store->readPayload(kBookKey, "b", "t-1", "tx"), (Json{{"id", "t-1"}}));
  // The copy carries revisions along with the rows: t-1 was written at 7 and the ledger mark is
  // still 7.
  EXPECT_EQ(store->revisionMarks("b").ledger, 7);
  EXPECT_TRUE(fs::exists(olderFile));
  EXPECT_FALSE(fs::exists(temp));

  // With a vault in place the older locations are not looked at again.
  store.reset();
  fs::remove(olderFile);
  fs::create_directories(paths_.olderVaultDirs[0]);
  fs::copy_file(root_ / "old-support" / kVaultFileName, paths_.olderVaultDirs[0] / kVaultFileName,
                fs::copy_options::overwrite_existing);
  store = openStore();
  store->putPayload(kBookKey, "b", "t-2", "tx", Json{{"id", "t-2"}}, 8);
  EXPECT_EQ(store->payloadIds("b", "tx").size(), 2u);
}

TEST_F(BookStoreTest, ReadPayloadFetchesLargeCipherTextInPieces) {
  auto store = openStore();
  // The payload is over a megabyte, so its sealed text takes the path that reads a value piece by
  // piece.
  const Json big = {{"id", "f-1"}, {"bytes", std::string(1'200'000, 'x')}};
  store->putPayload(kBookKey, "b", "f-1", "attach", big, 1);
  EXPECT_EQ(store->readPayload(kBookKey, "b", "f-1", "attach"), big);
  // A wrong key gives no payload and no exception, the same answer as for the deleted row below.
  EXPECT_FALSE(store->readPayload(Bytes(32, 1), "b", "f-1", "attach"));
  store->putPayload(kBookKey, "b", "f-1", "attach", Json::object(), 2, true);
  EXPECT_FALSE(store->readPayload(kBookKey, "b", "f-1", "attach"));
}

TEST_F(BookStoreTest, ReplaceKindTombstonesWithConsecutiveRevisions) {
  auto store = openStore();
  // Revisions continue from the higher of the base passed in and the highest one stored. Base 5
  // with three new rows ends at 8; the emptying write passes 2, but 8 is stored, so its three
  // deleted markers take 9, 10 and 11.
  EXPECT_EQ(store->replaceKind(kBookKey, "b", txItems(3), "doc", 5), 8);
  EXPECT_EQ(store->replaceKind(kBookKey, "b", {}, "doc", 2), 11);
  const auto rows = rawRows("b");
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::int64_t> revs;
  for (const auto& row : rows) {
    EXPECT_EQ(std::get<3>(row), 1);
    revs.push_back(std::get<2>(row));
  }
  // Which row gets which of the three revisions is left open; only the set of them is fixed.
  std::sort(revs.begin(), revs.end());
  EXPECT_EQ(revs, (std::vector<std::int64_t>{9, 10, 11}));
  EXPECT_TRUE(store->payloadIds("b", "doc").empty());

  // An item whose id has a tombstone is written live again.
  EXPECT_EQ(store->replaceKind(kBookKey, "b", txItems(1), "doc", 0), 12);
  // Only t-0 is live again, at revision 12; t-1 and t-2 stay deleted markers.
  EXPECT_EQ(store->payloadIds("b", "doc"), std::vector<std::string>{"t-0"});
}

TEST_F(BookStoreTest, ReplaceKindWritesOnlyWhatChanged) {
  auto store = openStore();
  store->replaceKind(kBookKey, "b", txItems(3), "shortcut", 0);
  const auto before = rawRows("b");
  // Nothing differs, so nothing is written and the answer is the higher of the base and the stored
  // revision: 3 for base 1, then 20 for base 20. The 20 is not stored, as the unchanged rows show
  // and as the next write, with base 3, ends at 4.
  EXPECT_EQ(store->replaceKind(kBookKey, "b", txItems(3), "shortcut", 1), 3);
  EXPECT_EQ(store->replaceKind(kBookKey, "b", txItems(3), "shortcut", 20), 20);
  EXPECT_EQ(rawRows("b"), before);

  auto changed = txItems(3);
  changed[1].payload["amount"] = 99;
  EXPECT_EQ(store->replaceKind(kBookKey, "b", changed, "shortcut", 3), 4);
  EXPECT_EQ(store->readPayload(kBookKey, "b", "t-1", "shortcut"), changed[1].payload);
  // The same id twice in one call is refused, since a row can hold only one of the two payloads.
  EXPECT_EQ(stateError([&] { store->replaceKind(kBookKey, "b", {changed[0], changed[0]}, "shortcut", 0); }),
            "Duplicate payload ID");
}

TEST_F(BookStoreTest, ReplaceKindFailsWholeOnARowThatDoesNotOpen) {
  auto store = openStore();
  store->replaceKind(kBookKey, "b", txItems(2), "doc", 0);
  store->putPayload(Bytes(32, 1), "b", "t-1", "doc", Json{{"id", "t-1"}}, 3);
  const auto before = rawRows("b");
  // t-5 is new and could be written, but t-1 after it is sealed under another key and cannot be
  // compared. The rows must be as before, so t-5 may not stay behind when the call fails.
  auto items = txItems(1, 5);
  items.push_back({"t-1", Json{{"id", "t-1"}}});
  EXPECT_EQ(stateError([&] { store->replaceKind(kBookKey, "b", items, "doc", 0); }), "Cannot decrypt payload: t-1");
  EXPECT_EQ(rawRows("b"), before);
}

TEST_F(BookStoreTest, ConfigurationIsStoredAsPartsAndReadBack) {
  auto store = openStore();
  Json config = {{"book", {{"id", "b"}}},
                 {"members", Json::array({{{"id", "p-me"}, {"devices", Json::array()}}})},
                 {"accounts", Json::array({{{"id", "a-1"}}, {{"id", "a-2"}}})}};
  const std::int64_t first = store->writeConfigPayload(kBookKey, "b", config, 0);
  // The seven are field/book, the two lists, members/p-me, binding/p-me and the two accounts. A
  // second write of the same configuration takes no new revision.
  EXPECT_EQ(first, 8);  // seven parts and the meta row
  EXPECT_EQ(store->writeConfigPayload(kBookKey, "b", config, 0), first);

  config["accounts"].erase(0);
  EXPECT_EQ(store->writeConfigPayload(kBookKey, "b", config, 0), first + 2);  // the accounts/a-2 part and meta
  const auto ids = store->payloadIds("b", "config_part");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "accounts/a-1"), 0);
  // A part that is no longer used leaves the table entirely, unlike a row dropped by replaceKind,
  // which stays as a deleted marker. Its removal takes no revision either.
  for (const auto& row : rawRows("b")) EXPECT_NE(std::get<1>(row), "accounts/a-1");
  const auto meta = store->readPayload(kBookKey, "b", "meta", "config");
  ASSERT_TRUE(meta);
  EXPECT_EQ((*meta)["storageFormat"], 2);
  // The meta row lists the parts that make up the configuration, and reading relies on it to
  // notice one that is missing.
  EXPECT_EQ((*meta)["ids"],
            Json::array({"accounts/a-2", "binding/p-me", "field/book", "list/accounts", "list/members", "members/p-me"}));

  const auto read = store->readConfigPayload(kBookKey, "b");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["accounts"], config["accounts"]);
  EXPECT_EQ((*read)["members"][0]["devices"], Json::array());
  EXPECT_FALSE(store->readConfigPayload(kBookKey, "other"));
}

TEST_F(BookStoreTest, OlderWholeConfigurationIsRewrittenAsParts) {
  auto store = openStore();
  const Json config = {{"book", {{"id", "b"}}}, {"accounts", Json::array({{{"id", "a-1"}}})}};
  store->putPayload(kBookKey, "b", "meta", "config", config, 30);
  // This read also writes: it finds the whole configuration in the meta row and stores it again as
  // parts. field/book, list/accounts and accounts/a-1 with a new meta row take revisions 31 to 34.
  EXPECT_EQ(store->readConfigPayload(kBookKey, "b"), config);
  EXPECT_EQ(store->payloadIds("b", "config_part").size(), 3u);
  EXPECT_EQ(store->revisionMarks("b").config, 34);  // above the older row's revision
  const auto meta = store->readPayload(kBookKey, "b", "meta", "config");
  EXPECT_EQ((*meta)["storageFormat"], 2);
  // The second read gets the same configuration, this time put together from the parts.
  EXPECT_EQ(store->readConfigPayload(kBookKey, "b"), config);
}

TEST_F(BookStoreTest, ConfigurationReadErrors) {
  auto store = openStore();
  store->writeConfigPayload(kBookKey, "b", Json{{"accounts", Json::array({{{"id", "a-1"}}})}}, 0);
  // The part becomes a deleted marker while the meta row still names it, so the read throws
  // instead of returning a configuration short of one account.
  store->putPayload(kBookKey, "b", "accounts/a-1", "config_part", Json::object(), 9, true);
  EXPECT_EQ(stateError([&] { store->readConfigPayload(kBookKey, "b"); }), "Missing configuration entity: accounts/a-1");
  // A wrong key throws here, whereas readPayload answers the same case with nothing. No stored
  // configuration at all also gives nothing, so a caller can tell the two apart.
  EXPECT_EQ(stateError([&] { store->readConfigPayload(Bytes(32, 1), "b"); }), "Cannot decrypt book configuration");
  store->putPayload(kBookKey, "b", "meta", "config", Json{{"storageFormat", 3}}, 10);
  EXPECT_EQ(stateError([&] { store->readConfigPayload(kBookKey, "b"); }), "Unsupported book configuration format");
}

TEST_F(BookStoreTest, ListProgressInlineAndOnTheWorker) {
  auto store = openStore();
  for (const int count : {79, 80}) {
    const std::string book = "b" + std::to_string(count);
    store->putPayloadBatch(kBookKey, book, txItems(count), 0);
    std::vector<std::int64_t> done;
    const auto payloads = runTask(store->listPayloads(kBookKey, book, "tx", [&](std::int64_t d, std::int64_t total) {
      EXPECT_EQ(total, count);
      done.push_back(d);
    }));
    EXPECT_EQ(payloads.size(), static_cast<std::size_t>(count));
    // Both ways report 0 first and the total last. Inline, 79 rows report after each 20 and once
    // more at the end; on the worker, 80 rows report in steps of two.
    std::vector<std::int64_t> expected{0};
    if (count == 79) {
      expected.insert(expected.end(), {20, 40, 60, 79});
    } else {
      for (int d = 2; d <= 80; d += 2) expected.push_back(d);
    }
    EXPECT_EQ(done, expected) << count;
  }
  // An empty listing makes no progress call at all, not even one with 0 of 0.
  EXPECT_TRUE(runTask(store->listPayloads(kBookKey, "none", "tx", [](auto, auto) { FAIL(); })).empty());
}

// Keeps every thread of the global pool busy until it goes, so that work handed to
// the pool meanwhile cannot finish before its caller waits for it, however the
// threads are scheduled.
class HeldThreadPool {
 public:
  // Each task blocks on the semaphore and so occupies one thread; as many are started as the pool
  // may run at once.
  HeldThreadPool() {
    for (int i = 0; i < threads_; ++i) QThreadPool::globalInstance()->start([this] { release_.acquire(); });
  }
  ~HeldThreadPool() {
    // Release comes before the wait, or the wait would never end. The wait is needed because the
    // tasks still use release_, which is destroyed right after this.
    release_.release(threads_);
    QThreadPool::globalInstance()->waitForDone();
  }

 private:
  const int threads_ = QThreadPool::globalInstance()->maxThreadCount();
  QSemaphore release_;
};

// Each way a listing waits: between inline progress steps, on the worker, and
// between pages. A store closed meanwhile ends the listing with OwnerGone.
TEST_F(BookStoreTest, AListingOutlivingItsStoreEndsWithOwnerGone) {
  for (const int count : {40, 500, 2500}) {
    SCOPED_TRACE(count);
    auto store = openStore();
    const std::string book = "b" + std::to_string(count);
    store->putPayloadBatch(kBookKey, book, txItems(count), 0);
    // The pool is filled before the listing starts, so work the listing hands over stays queued
    // until the threads are let go.
    auto held = std::make_unique<HeldThreadPool>();
    QCoro::Task<PayloadListing> listing = store->listPayloadItems(kBookKey, book, "tx", [](auto, auto) {});
    // A listing that was already finished would prove nothing about a store closing during the
    // wait.
    ASSERT_FALSE(listing.isReady());
    // The store goes while the pool is still held, so the listing can only continue after its
    // owner is gone.
    store.reset();
    held.reset();
    bool gone = false;
    // The lambda is a temporary and its captures last to the end of this statement; runTask
    // finishes the coroutine within it, so the references stay valid.
    runTask([&]() -> QCoro::Task<> {
      try {
        co_await std::move(listing);
      } catch (const OwnerGone&) {
        gone = true;
      }
    }());
    EXPECT_TRUE(gone);
  }
}

TEST_F(BookStoreTest, ListLeavesOutRowsThatDoNotOpen) {
  auto store = openStore();
  store->putPayloadBatch(kBookKey, "b", txItems(100), 0);
  store->putPayload(Bytes(32, 1), "b", "t-3", "tx", Json{{"id", "t-3"}}, 200);
  store->putPayload(kBookKey, "b", "t-4", "tx", Json::object(), 201, true);
  // Of 100 rows, t-3 is under another key and t-4 is deleted, which leaves 98. listPayloads drops
  // the unopened row without a word, where listPayloadItems names it.
  EXPECT_EQ(runTask(store->listPayloads(kBookKey, "b", "tx")).size(), 98u);
}

TEST_F(BookStoreTest, BatchesSettlementsAndRevisionMarks) {
  auto store = openStore();
  EXPECT_EQ(store->putPayloadBatch(kBookKey, "b", txItems(3), 10), 13);
  // An empty batch hands back the base it was given.
  EXPECT_EQ(store->putPayloadBatch(kBookKey, "b", {}, 13), 13);
  store->putDocSettlement(kBookKey, "b", "doc-1", Json{{"id", "doc-1"}}, "t-s", Json{{"id", "t-s"}},
                          {Json{{"id", "t-fee"}}}, 14);
  EXPECT_EQ(store->readPayload(kBookKey, "b", "t-fee", "tx"), (Json{{"id", "t-fee"}}));
  // A local_transfer row counts towards neither mark, so its huge revision leaves the ledger at
  // 14. The configuration starts from 3 and adds one part and the meta row, which gives 5.
  store->putPayload(kBookKey, "b", "active", "local_transfer", Json::object(), 1'700'000'000'000);
  store->writeConfigPayload(kBookKey, "b", Json{{"book", Json::object()}}, 3);
  EXPECT_EQ(store->revisionMarks("b"), (RevisionMarks{5, 14}));
  // An attachment, in contrast, does count towards the ledger mark.
  store->putPayload(kBookKey, "b", "f-1", "attach", Json::object(), 1'700'000'000'001);
  EXPECT_EQ(store->revisionMarks("b").ledger, 1'700'000'000'001);
  EXPECT_EQ(store->revisionMarks("nothing"), (RevisionMarks{0, 0}));
}

TEST_F(BookStoreTest, KeySlotsCopyAndDelete) {
  auto store = openStore();
  const Bytes appKey(32, 9);
  runTask(store->saveDeviceWrap("b1", kBookKey));
  runTask(store->saveAppWrap("b1", appKey, kBookKey));
  runTask(secrets_->write("pin_b1", R"({"salt":"x"})"));
  // This PIN entry already names the book it came from. Copying must keep that name, while an
  // entry without one, such as pin_b1, gets the id of the book it is copied from.
  runTask(secrets_->write("pin_b2", R"({"pinBookId":"first"})"));
  // Copying a book onto itself must leave its slots usable, since the next line copies from them.
  runTask(store->copyBookSecrets("b1", "b1"));
  runTask(store->copyBookSecrets("b1", "n1"));
  runTask(store->copyBookSecrets("b2", "n2"));
  EXPECT_EQ(runTask(store->loadDeviceWrap("n1")), kBookKey);
  EXPECT_EQ(runTask(store->loadAppWrap("n1", appKey)), kBookKey);
  EXPECT_FALSE(runTask(store->loadAppWrap("n1", Bytes(32, 8))));
  EXPECT_EQ(secrets_->entries().at("pin_n1"), R"({"salt":"x","pinBookId":"b1"})");
  EXPECT_EQ(secrets_->entries().at("pin_n2"), R"({"pinBookId":"first"})");
  // b2 has no wrapped key, and the copy does not invent one for n2.
  EXPECT_FALSE(secrets_->entries().count("bmk_n2"));

  store->putPayload(kBookKey, "b1", "t", "tx", Json::object(), 1);
  store->putPayload(kBookKey, "n1", "t", "tx", Json::object(), 1);
  // The copy made from b1 has slots and rows of its own, so deleting b1 must not touch n1.
  runTask(store->deleteBook("b1"));
  EXPECT_TRUE(rawRows("b1").empty());
  EXPECT_EQ(rawRows("n1").size(), 1u);
  EXPECT_FALSE(runTask(store->loadDeviceWrap("b1")));
  EXPECT_FALSE(secrets_->entries().count("pin_b1"));
  EXPECT_TRUE(runTask(store->loadDeviceWrap("n1")));
}

TEST_F(BookStoreTest, LegacyBookFilesMoveIntoTheVault) {
  Bytes deviceKey;
  {
    auto store = openStore();
    deviceKey = store->deviceKey();
    runTask(store->saveDeviceWrap("book-a", kBookKey));
    runTask(store->saveDeviceWrap("book-b", kBookKey));
  }
  const fs::path legacy = paths_.documentsDir / kLegacyBooksFolderName;
  // The entry with an empty id and the number 5 are no usable rows; they are skipped and take no
  // revision.
  const Json ledger = {{"transactions", Json::array({{{"id", "t-1"}}, {{"id", ""}}, 5, {{"id", "t-2"}}})},
                       {"bookDocs", Json::array({{{"id", "d-1"}}})}};
  writeFile(legacy / "book-a" / "config.enc", BookCrypto::seal(kBookKey, "book-a", "config", Json{{"book", 1}}, 4).dump());
  writeFile(legacy / "book-a" / "ledger.enc", BookCrypto::seal(kBookKey, "book-a", "ledger", ledger, 20).dump());
  // book-b: the ledger file was sealed under another key and must stay.
  writeFile(legacy / "book-b" / "config.enc", BookCrypto::seal(kBookKey, "book-b", "config", Json{{"book", 2}}, 1).dump());
  writeFile(legacy / "book-b" / "ledger.enc", BookCrypto::seal(Bytes(32, 1), "book-b", "ledger", ledger, 1).dump());
  // book-c: no key slot at all.
  writeFile(legacy / "book-c" / "config.enc", "{}");

  auto store = openStore();
  // The folder goes only when both of its files are in the vault. Each file is moved by itself, so
  // book-b loses its configuration file and keeps the ledger that did not open.
  EXPECT_FALSE(fs::exists(legacy / "book-a"));
  EXPECT_EQ(store->readPayload(kBookKey, "book-a", "meta", "config"), (Json{{"book", 1}}));
  // The configuration keeps its sealed revision 4. The ledger was sealed at 20 and its rows count
  // on from there: t-1 at 21, t-2 at 22, then d-1 at 23.
  EXPECT_EQ(rawRows("book-a"), (std::vector<std::tuple<std::string, std::string, std::int64_t, int>>{
                                   {"config", "meta", 4, 0}, {"doc", "d-1", 23, 0}, {"tx", "t-1", 21, 0},
                                   {"tx", "t-2", 22, 0}}));
  EXPECT_EQ(store->readPayload(kBookKey, "book-b", "meta", "config"), (Json{{"book", 2}}));
  EXPECT_FALSE(fs::exists(legacy / "book-b" / "config.enc"));
  EXPECT_TRUE(fs::exists(legacy / "book-b" / "ledger.enc"));
  EXPECT_TRUE(fs::exists(legacy / "book-c" / "config.enc"));
  EXPECT_TRUE(rawRows("book-c").empty());
}

TEST_F(BookStoreTest, DeleteBookNeverLeavesTheLegacyFolder) {
  auto store = openStore();
  writeFile(paths_.documentsDir / "keep.txt", "mine");
  // Joined to the legacy folder, this id would name the documents folder above it, and deleting
  // that would take keep.txt along. The id after it is well formed but unknown, and deleting it is
  // no error.
  runTask(store->deleteBook(".."));
  runTask(store->deleteBook("b-none"));
  EXPECT_TRUE(fs::exists(paths_.documentsDir / "keep.txt"));
}

}  // namespace
}  // namespace voma
