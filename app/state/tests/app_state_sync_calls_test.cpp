// What the state asks of the sync coordination at start-up, on foreground changes
// and when the ledger is persisted.
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

// Writes down every call, in order.
class RecordingSync : public NoSyncCoordination {
 public:
  // All methods append to this one list, so a test compares the order across them as well as the
  // calls.
  std::vector<std::string> calls;
  std::set<std::string> transfers;

  void loadFromPreferences(QSettings&) override { calls.push_back("load"); }
  QCoro::Task<> forgetBook(std::string bookId) override {
    calls.push_back("forget " + bookId);
    co_return;
  }
  QCoro::Task<> clearCloudMemory(std::string bookId) override {
    calls.push_back("clear " + bookId);
    co_return;
  }
  QCoro::Task<> loadBookTransferIndex() override {
    calls.push_back("transfers");
    co_return;
  }
  QCoro::Task<> loadSyncBaselines() override {
    calls.push_back("baselines");
    co_return;
  }
  void stampCatalogEdits(const std::string& bookId, bool adopt) override {
    // With an empty book id this gives "stamp  adopt" with two spaces, which the start-up test
    // expects.
    calls.push_back("stamp " + bookId + (adopt ? " adopt" : ""));
  }
  void syncIfEntered(const std::string& bookId) override { calls.push_back("enter " + bookId); }
  void startSyncTick() override { calls.push_back("tick"); }
  void syncTickNow() override { calls.push_back("tick now"); }
  void wakeIdleSync(const std::optional<std::string>& bookId) override { calls.push_back("wake " + bookId.value_or("all")); }
  void syncBook(const std::string& bookId, bool maintain) override {
    calls.push_back("sync " + bookId + (maintain ? " maintain" : ""));
  }
  // Tests fill transfers to choose the answer; the query itself is not written down.
  bool hasPendingTransfer(const std::string& bookId) const override { return transfers.contains(bookId); }
  void pushCloudSoon(const std::string& bookId) override { calls.push_back("push " + bookId); }

 protected:
  void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) override {
    // Only the first key is noted, and an empty list throws.
    calls.push_back("enqueue " + bookId + " " + keys.at(0));
  }
};

class SyncCallsTest : public StateFixture {
 protected:
  AppState& loadRecorded() {
    openVault();  // books named by the catalog live in a vault
    AppStateEnv e = env();
    // The recorder has to be in place before load runs, because the start-up calls are made during
    // it.
    e.sync = sync;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    return *state;
  }
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
};

TEST_F(SyncCallsTest, StartUpForgetsOlderBooksAndStartsTheTickLast) {
  setPref("book_catalog", R"({"currentBookId":"b2","books":[{"id":"b1","mode":"local"},{"id":"b2","mode":"private"}]})");
  setPref("data_rev", 1);
  loadRecorded();
  // The catalog named b2 as current, but at revision 1 it is dropped, so stamp and enter receive
  // an empty id.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"forget book-daily", "forget book-trip", "load", "transfers",
                                                   "baselines", "stamp  adopt", "enter ", "tick"}))
      << "revision 1: the catalog went with the older data";

  sync->calls.clear();
  // The catalog is stored again because the first load discarded it. data_rev is left as that load
  // left it, and no book is forgotten this time; the local b1 has its cloud memory cleared, while
  // the private b2 does not.
  setPref("book_catalog", R"({"currentBookId":"b2","books":[{"id":"b1","mode":"local"},{"id":"b2","mode":"private"}]})");
  loadRecorded();
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"load", "clear b1", "transfers", "baselines", "stamp b2 adopt",
                                                   "enter b2", "tick"}));
}

TEST_F(SyncCallsTest, ForegroundAndLedgerWrites) {
  // At revision 2 the catalog is kept, so b2 is the current book after loading.
  setPref("data_rev", 2);
  setPref("book_catalog", R"({"currentBookId":"b2","books":[{"id":"b2","name":"Club","mode":"private"}]})");
  AppState& s = loadRecorded();
  access().loaded().insert("b2");

  sync->calls.clear();
  s.setInForeground(false);
  EXPECT_TRUE(sync->calls.empty()) << "going to the background only flushes";
  s.setInForeground(true);
  // Waiting books are woken first, then the tick runs, then the current book syncs.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"wake all", "tick now", "sync b2"}));

  sync->calls.clear();
  // A pending transfer changes the path: the book is entered again, with neither an immediate tick
  // nor a plain sync. The state is already in the foreground here, so repeating the call still has
  // an effect.
  sync->transfers.insert("b2");
  s.setInForeground(true);
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"wake all", "enter b2"}));

  sync->calls.clear();
  runToEnd(s.persistLedger());
  // The key is queued before the push is requested, so the push can find it.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b2 acl", "push b2"}));
  // Clearing the id leaves no book to queue a key for, and so nothing to push.
  s.currentBookId.clear();
  sync->calls.clear();
  runToEnd(s.persistLedger());
  EXPECT_TRUE(sync->calls.empty()) << "no current book: only the catalog is written";
}

}  // namespace
}  // namespace voma::tests
