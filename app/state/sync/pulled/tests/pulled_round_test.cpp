// Pulled set-up records through a real round of the coordination: applied to the
// state, written with the page, and pushed back where the owner must.
#include "domain/common/json.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// A pull that hands over the records of one page; a push that takes every key.
class PageCloud : public OfflineCloudSync {
 public:
  std::vector<Json> page;
  std::vector<std::vector<std::string>> pushed;
  // The server holds this owner's own buckets.
  QCoro::Task<CloudWord> ensureOwnerBuckets(Book, std::vector<std::string>, std::string, std::string) override {
    co_return std::nullopt;
  }
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    SyncReport report;
    if (args.phase == CloudSyncPhase::pull) {
      for (const Json& record : std::exchange(page, {})) co_await args.onPulled(record);
      co_await args.onPageStored();
      co_return report;
    }
    pushed.push_back(args.queueKeys);
    report.done = args.queueKeys;
    co_return report;
  }
};

class PulledRoundTest : public LedgerFixture {
 protected:
  std::shared_ptr<PageCloud> pages = std::make_shared<PageCloud>();
  void SetUp() override {
    LedgerFixture::SetUp();
    cloud = pages;
  }
};

TEST_F(PulledRoundTest, APulledCatalogIsWrittenWithItsPageAndTheOwnerPushesMissingAccountsBack) {
  AppState& s = withBook(BookMode::private_);
  asOwner();
  s.books[0].nameAt = 100;
  pages->page = {
      Json{{"kind", "catalog_put"}, {"entryKey", "catalog/book/name"}, {"book", {{"name", "Club"}, {"nameAt", 200}}}},
      Json{{"kind", "catalog_put"},
           {"entryKey", "catalog/merchants/mer-9"},
           {"merchants", Json::array({Json{{"id", "mer-9"}, {"name", "Tea house"}, {"at", 5}}})}},
      Json{{"kind", "catalog_put"},
           {"entryKey", "catalog/accounts/acc-9"},
           {"accounts", Json::array({Json{{"id", "acc-9"}, {"name", "Wallet"}, {"currency", "CNY"}, {"at", 5}}})}},
  };
  runToEnd(s.syncBook("b1"));
  flush();
  EXPECT_EQ(s.books[0].name, "Club");
  const std::optional<Json> stored = s.store()->readConfigPayload(kLedgerKey, "b1");
  ASSERT_TRUE(stored);
  const std::string text = stored->dump();
  EXPECT_NE(text.find("Tea house"), std::string::npos) << "the page's merchant is in the vault";
  EXPECT_NE(text.find("acc-9"), std::string::npos) << "and so is its account";
  ASSERT_FALSE(pages->pushed.empty());
  const std::vector<std::string>& keys = pages->pushed.back();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "account:acc-9"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "acl"), keys.end());
}

}  // namespace
}  // namespace voma::tests
