#pragma once
// A cloud book "b1" owned by this device whose pull hands over the records a
// test feeds, one page at a time, through the real coordination and appliers.
// Pushes take nothing off the queue, so a test sees what a pull queued.
#include "domain/common/json.h"
#include "domain/sync/sync_plain_records.h"
#include "state/sync/tests/manual_sync_clock.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {

inline const std::string kPeer = "d00000000000000ee";

class FeedCloud : public OfflineCloudSync {
 public:
  std::vector<std::vector<Json>> pages;
  QCoro::Task<SyncReport> syncBook(SyncBookArgs args) override {
    if (args.phase != CloudSyncPhase::pull) co_return SyncReport{};
    std::vector<std::vector<Json>> feed = std::exchange(pages, {});
    for (std::vector<Json>& page : feed) {
      for (Json& record : page) co_await args.onPulled(std::move(record));
      co_await args.onPageStored();
    }
    co_return SyncReport{};
  }
};

class PulledFixture : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    outbox = std::make_shared<CloudCoordination>(std::make_unique<ManualSyncClock>());
    cloud = feed;
  }

  AppState& cloudBook() {
    AppState& s = withBook(BookMode::private_);
    asOwner();
    return s;
  }

  // Pulls the pages, each record written by `writer`, and waits for the writes.
  void pull(std::vector<std::vector<Json>> pages, const std::string& writer = kPeer) {
    for (auto& page : pages) {
      for (Json& record : page) record["_syncWriterDevice"] = writer;
    }
    feed->pages = std::move(pages);
    runToEnd(state->syncBook("b1"));
    flush();
  }

  static Tx entry(const std::string& id, std::int64_t amount, std::int64_t at, std::vector<std::string> files = {}) {
    Tx t;
    t.id = id;
    t.bookId = "b1";
    t.accountId = "a-cny";
    t.amountCents = amount;
    t.happenedAt = Clock::fromMillis(1'750'000'000'000);
    t.at = at;
    for (const std::string& file : files) t.files.push_back(TxFile{file, file + ".jpg", 10, "image/jpeg"});
    return t;
  }

  const Tx* held(const std::string& id) const {
    for (const Tx& t : state->transactions) {
      if (t.id == id) return &t;
    }
    return nullptr;
  }

  bool queued(const std::string& key) const {
    const std::vector<std::string> keys = outbox->pendingSyncKeys("b1");
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  // An attachment's payload as the vault holds it; none once marked deleted.
  void storeFile(const std::string& fileId) {
    state->store()->putPayload(kLedgerKey, "b1", fileId, "attach", Json{{"bytes", "AA=="}}, 1, false);
  }
  bool fileKept(const std::string& fileId) { return row(fileId, "attach").has_value(); }

  std::shared_ptr<FeedCloud> feed = std::make_shared<FeedCloud>();
};

}  // namespace voma::tests
