// The whole way of a pulled transaction: another device's sealed operation on
// the (loopback) sync server, opened by this device's round, merged into the
// book in memory and written to the vault.
#include <gtest/gtest.h>

#include "domain/common/base64.h"
#include "domain/crypto/book_crypto.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_device.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "state/sync/pulled/tests/pulled_rig.h"
#include "state/sync/server_cloud_sync.h"

namespace voma::tests {
namespace {

class PulledFromServerTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    cloud = std::make_shared<ServerCloudSync>(secrets, [] { return SyncAppLock{}; });
  }

  // This device joined b1 on the server and holds the key of the account's bucket.
  void joinBook() {
    SyncSecrets sync(secrets, {});
    const SyncDevice device = resultOf(sync.device());
    server.addBook("b1", test::ServerDevice{peer.id, "human", peer.signPub, peer.encPub, "admin"});
    server.addDevice("b1", test::ServerDevice{device.id, "human", device.signPub, device.encPub, "write"});
    server.grant("b1", "a-cny", device.id, "write");
    runToEnd(sync.saveBook("b1", Json{{"joined", true}, {"deks", {{"a-cny", bytesToBase64(bucketKey)}}}}));
    Book& book = state->books.front();
    book.serverUrl = server.address();
    book.tlsPin = server.pin();
  }

  void pushedElsewhere(const Tx& tx) {
    const std::string text = txSyncPlain(tx).dump();
    const Bytes box = sealSyncBoxes({bucketKey}, {Bytes(text.begin(), text.end())}).front();
    server.putOp("b1", "a-cny", bytesToBase64(box), peer.id);
  }

  test::LoopbackSyncServer server;
  const SyncDevice peer = mintSyncDevice();
  const Bytes bucketKey = BookCrypto::randomBytes(32);
};

TEST_F(PulledFromServerTest, ATransactionAnotherDevicePushedLandsInTheBookAndTheVault) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  joinBook();
  Tx tx;
  tx.id = "t-elsewhere";
  tx.bookId = "b1";
  tx.accountId = "a-cny";
  tx.amountCents = 4200;
  tx.happenedAt = Clock::fromMillis(1'750'000'000'000);
  tx.at = 3;
  pushedElsewhere(tx);

  runToEnd(s.syncBook("b1"));
  flush();
  const auto found = std::find_if(s.transactions.begin(), s.transactions.end(),
                                  [](const Tx& each) { return each.id == "t-elsewhere"; });
  ASSERT_NE(found, s.transactions.end());
  EXPECT_EQ(found->amountCents, 4200);
  const std::optional<Json> stored = row("t-elsewhere");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["amountCents"], 4200);
}

}  // namespace
}  // namespace voma::tests
