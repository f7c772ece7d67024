/*
 * Runs saves and removals of clouds against a full app state, to see that a change also reaches
 * the books at that address, the list on disk and the record of an unfinished upload. Each test
 * sets state->savedClouds directly, adds books pointing at those addresses, then goes through
 * upsert() or remove(), which wait for the task and return its result. The state works offline
 * throughout, so a publish fails and leaves its record for the test to use.
 */
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/tests/transfer_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/transfer/saved_clouds.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

class SavedCloudsTest : public tests::TransferFixture {
 protected:
  // Without a server: every request answers "connect".
  void SetUp() override {
    TransferFixture::SetUp();
    start(std::make_shared<OfflineCloudSync>());
  }

  // Nothing but the address links the book to a saved cloud, so the url must match an entry's for
  // a save to reach it. The key "tok" is what a save without a token has to leave alone.
  std::string cloudBook(const std::string& name, const std::string& url, const std::string& pin) {
    NewBookOptions options;
    options.name = name;
    options.mode = BookMode::private_;
    options.serverUrl = url;
    options.tlsPin = pin;
    options.serverKey = "tok";
    return addBook(1, options);
  }

  // An empty result means the save was refused.
  std::optional<SavedCloud> upsert(SavedCloudInput input) { return resultOf(state->savedCloudDesk().upsert(std::move(input))); }
  bool remove(const std::string& id) { return resultOf(state->savedCloudDesk().remove(id)); }
};

TEST_F(SavedCloudsTest, ANewPinForTheSameAddressMovesItsBooksAndIsKept) {
  state->savedClouds = {SavedCloud{"cloud-1", "A", "https://a.example", "pin-old", "tok", ""},
                        SavedCloud{"cloud-2", "B", "https://b.example", "pin-b", "", ""}};
  const std::string atA = cloudBook("At A", "https://a.example", "pin-old");
  const std::string atB = cloudBook("At B", "https://b.example", "pin-b");

  const std::optional<SavedCloud> saved = upsert({"", "", "", "pin-new", "https://a.example/"});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->id, "cloud-1");
  EXPECT_EQ(state->savedClouds.back().id, "cloud-1");
  EXPECT_EQ(state->bookById(atA)->tlsPin, "pin-new");
  EXPECT_EQ(state->bookById(atA)->serverKey, "tok");  // no token given: the book keeps its own
  EXPECT_EQ(state->bookById(atB)->tlsPin, "pin-b");
  // Once the save is done, the moved book must be free to sync again.
  EXPECT_FALSE(state->transfers().forbidsSync(atA));

  // The new state reads the list from the same home, so this shows the pin was written, and that
  // the save replaced the entry instead of adding a third.
  restart();
  ASSERT_EQ(state->savedClouds.size(), 2u);
  EXPECT_EQ(state->savedClouds.back().pin, "pin-new");
}

TEST_F(SavedCloudsTest, AnIdentityOnlyMoveNamesTheBooksAndWaitsForTheUser) {
  const std::string kId = "cloud-identity-aaaaaaaa";
  state->savedClouds = {SavedCloud{"cloud-1", "A", "https://a.example", "pin-a", "", kId}};
  const std::string atA = cloudBook("At A", "https://a.example", "pin-a");
  // Address and pin are both new and no token vouches for the move, so only the identity speaks
  // for it.
  SavedCloudInput claim{kId, "", "", "pin-x", "https://elsewhere.example"};

  const std::vector<Book> named = state->savedCloudDesk().moveNeedsConfirm(claim);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named.front().id, atA);
  // A refused save must leave the book at its old address; otherwise it would follow an
  // unconfirmed claim.
  EXPECT_FALSE(upsert(claim));
  EXPECT_EQ(state->bookById(atA)->serverUrl, "https://a.example");

  // The same input goes through once this flag is set, and the book moves along with the entry.
  claim.moveConfirmed = true;
  ASSERT_TRUE(upsert(claim));
  EXPECT_EQ(state->bookById(atA)->serverUrl, "https://elsewhere.example");
  EXPECT_EQ(state->savedClouds.size(), 1u);
}

TEST_F(SavedCloudsTest, ACloudInUseOrTargetedByAnUnfinishedUploadStays) {
  state->savedClouds = {SavedCloud{"cloud-1", "A", "https://a.example", "pin-a", "tok", ""},
                        SavedCloud{"cloud-2", "B", "https://b.example", "pin-b", "tok", ""}};
  cloudBook("At A", "https://a.example", "pin-a");
  EXPECT_FALSE(remove("cloud-1"));

  // A publish to B that cannot reach it leaves its record behind.
  const std::string local = addBook(1, NewBookOptions{.name = "Local"});
  const PublishResult result =
      resultOf(state->transfers().publishLocalBook(local, {}, "tok", "https://b.example", "pin-b"));
  EXPECT_EQ(result.error, "connect");
  ASSERT_TRUE(state->transfers().hasPendingBookTransfer(local));
  // No book was created at B, so what holds the cloud here is the record the failed publish left.
  EXPECT_FALSE(remove("cloud-2"));

  // Moving B's pin reaches the unfinished upload's record too.
  ASSERT_TRUE(upsert({"", "tok-2", "", "pin-b2", "https://b.example"}));
  const std::optional<Json> record = resultOf(state->transfers().readRecord(local));
  ASSERT_TRUE(record);
  // The empty default makes a missing field fail the comparison instead of throwing.
  EXPECT_EQ(record->value("pin", ""), "pin-b2");
  EXPECT_EQ(record->value("token", ""), "tok-2");

  // Cancelling drops the record, and the removal refused above now succeeds.
  runToEnd(state->transfers().cancelBookTransfer(local));
  EXPECT_TRUE(remove("cloud-2"));
  // Removing an id that is no longer listed counts as success and changes nothing: cloud-1, still
  // used by its book, is the one left.
  EXPECT_TRUE(remove("cloud-2"));  // gone already
  EXPECT_EQ(state->savedClouds.size(), 1u);
}

}  // namespace
}  // namespace voma
