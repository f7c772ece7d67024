// The vault's answers about rows it could not open, the rows a whole-kind write
// must leave alone, and book ids that may not become folder names.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/tests/run_task.h"
#include "domain/vault/tests/temp_vault_fixture.h"

namespace voma {
namespace {
namespace fs = std::filesystem;
using test::runTask;

// Rows sealed under kOtherKey play the part of rows that the book's own key cannot open.
const Bytes kBookKey(32, 0x42);
const Bytes kOtherKey(32, 0x01);

class BookStoreRowsTest : public test::TempVaultTest {};

std::vector<PayloadItem> items(int count) {
  std::vector<PayloadItem> result;
  for (int i = 0; i < count; ++i) result.push_back({"t-" + std::to_string(i), Json{{"id", "t-" + std::to_string(i)}}});
  return result;
}

TEST_F(BookStoreRowsTest, AListingNamesEachRowAndTheRowsThatDidNotOpen) {
  auto store = openStore();
  // Inline below 80 rows, on the worker from 80.
  for (int count : {5, 100}) {
    SCOPED_TRACE(count);
    const std::string book = "b" + std::to_string(count);
    store->putPayloadBatch(kBookKey, book, items(count), 0);
    // Two of the batch's rows are overwritten: t-2 under the other key and t-3 as a deleted
    // marker. The listing names t-2 as unopened and does not mention t-3, so 5 rows give 3 items
    // and 100 give 98.
    store->putPayload(kOtherKey, book, "t-2", "tx", Json{{"id", "t-2"}}, 500);
    store->putPayload(kBookKey, book, "t-3", "tx", Json::object(), 501, true);
    const PayloadListing listing = runTask(store->listPayloadItems(kBookKey, book, "tx"));
    EXPECT_EQ(listing.unopened, std::vector<std::string>{"t-2"});
    ASSERT_EQ(listing.items.size(), static_cast<std::size_t>(count - 2));
    for (const PayloadItem& item : listing.items) EXPECT_EQ(item.payload["id"], item.id);
  }
}

TEST_F(BookStoreRowsTest, ARowWrittenAgainWhileTheListingPausesIsListedOnceInItsNewForm) {
  auto store = openStore();
  store->putPayloadBatch(kBookKey, "b", items(2500), 0);
  // The listing reads its first page and pauses for the event loop.
  QCoro::Task<PayloadListing> listing = store->listPayloadItems(kBookKey, "b", "tx");
  // Revision 3000 lies above the 2500 that the batch reached, so the rewritten t-0 comes last in
  // the listing, and its earlier form must not be listed as well.
  store->putPayload(kBookKey, "b", "t-0", "tx", Json{{"id", "t-0"}, {"note", "again"}}, 3000);
  const PayloadListing listed = runTask(std::move(listing));
  ASSERT_EQ(listed.items.size(), 2500u);
  EXPECT_EQ(listed.items.back().id, "t-0");
  EXPECT_EQ(listed.items.back().payload["note"], "again");
  EXPECT_EQ(std::count_if(listed.items.begin(), listed.items.end(), [](const PayloadItem& item) { return item.id == "t-0"; }), 1);
}

TEST_F(BookStoreRowsTest, AWholeKindWriteLeavesTheKeptRowsAlone) {
  auto store = openStore();
  store->replaceKind(kBookKey, "b", items(3), "doc", 0);
  store->putPayload(kOtherKey, "b", "d-sealed", "doc", Json::object(), 10);
  // t-0 is unchanged and not written, t-1 and d-sealed are named as kept, so only t-2 becomes a
  // deleted marker. Its revision follows the highest one stored, 10, and not the 0 passed in,
  // which gives 11.
  const std::int64_t rev = store->replaceKind(kBookKey, "b", {items(3)[0]}, "doc", 0, {"t-1", "d-sealed"});
  std::vector<std::string> live = store->payloadIds("b", "doc");
  std::sort(live.begin(), live.end());
  EXPECT_EQ(live, (std::vector<std::string>{"d-sealed", "t-0", "t-1"}));
  EXPECT_EQ(rev, 11);
}

TEST_F(BookStoreRowsTest, BookRowsCountDeletedMarkersAndRevisionZero) {
  auto store = openStore();
  EXPECT_FALSE(store->hasBookRows("b"));
  // The one row is deleted and has revision 0, so an answer drawn from live rows or from revisions
  // above zero would miss it.
  store->putPayload(kBookKey, "b", "meta", "cover", Json::object(), 0, true);
  EXPECT_TRUE(store->hasBookRows("b"));
  EXPECT_FALSE(store->hasBookRows("c"));
}

TEST_F(BookStoreRowsTest, OnlyWireIdsBecomeLegacyFolders) {
  const fs::path legacy = paths_.documentsDir / kLegacyBooksFolderName;
  {
    auto store = openStore();
    // Both books get a key slot, so a missing key cannot be why the first one is left alone; the
    // space in its id is the difference.
    runTask(store->saveDeviceWrap("book a", kBookKey));
    runTask(store->saveDeviceWrap("book-ok", kBookKey));
  }
  for (const char* name : {"book a", "book-ok"}) {
    fs::create_directories(legacy / name);
    std::ofstream(legacy / name / "config.enc", std::ios::binary)
        << BookCrypto::seal(kBookKey, name, "config", Json{{"book", 1}}, 1).dump();
  }
  auto store = openStore();
  EXPECT_FALSE(fs::exists(legacy / "book-ok"));
  EXPECT_TRUE(store->hasBookRows("book-ok"));
  EXPECT_TRUE(fs::exists(legacy / "book a" / "config.enc"));
  EXPECT_FALSE(store->hasBookRows("book a"));
  // Deleting the book leaves the folder too, because the same id rule guards the path that would
  // be removed.
  runTask(store->deleteBook("book a"));
  EXPECT_TRUE(fs::exists(legacy / "book a" / "config.enc"));
}

}  // namespace
}  // namespace voma
