/*
 * Lets a test hand single records to the face applier without running a whole pull. SetUp loads an
 * AppState from preferences and a vault, empties the tables of b1 and begins the batch, which
 * apply() then passes on inside a PulledContext. The effects show up in the state, in the calls
 * and fetched lists of PulledFaceSync, and in queued, which the context's callback fills. Those
 * lists and the batch last for the whole test, so a test clears the lists between steps, and
 * protect() has to come before the apply it is to affect.
 */
#pragma once
// A state with one loaded cloud book "b1" whose owner is this device, an open
// pull batch, and a coordination that writes down what the appliers ask of it
// and serves stored objects from a map.
#include <map>

#include "domain/common/json.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_applier.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {

class PulledFaceSync : public NoSyncCoordination {
 public:
  std::vector<std::string> calls;
  std::map<std::string, Bytes> objects;
  std::vector<std::string> fetched;
  bool catalogEdits = false;
  // Writes one line per key, such as "dequeue b1 catalog", so tests can compare the calls as plain
  // strings.
  void dequeue(const std::string& bookId, const std::vector<std::string>& keys) override {
    for (const std::string& key : keys) calls.push_back("dequeue " + bookId + " " + key);
  }
  bool hasCatalogEdits(const std::string&) const override { return catalogEdits; }
  QCoro::Task<std::optional<Bytes>> getObject(Book, std::string fileId) override {
    // Noted before the lookup, so a request for an object that is not in the map counts as well.
    fetched.push_back(fileId);
    const auto found = objects.find(fileId);
    co_return found == objects.end() ? std::nullopt : std::optional<Bytes>(found->second);
  }

 protected:
  // Keys that arrive by this route leave no trace. The queued list holds only what the applier
  // sends through the context's callback.
  void queueKeys(const std::string&, const std::vector<std::string>&) override {}
};

class PulledFaceFixture : public StateFixture {
 protected:
  void SetUp() override {
    StateFixture::SetUp();
    // The preferences and the vault must be ready before AppState::load below, since the book b1
    // used right after it comes from them.
    setPref("data_rev", 2);
    setPref("book_catalog",
            R"({"currentBookId":"b1","books":[{"id":"b1","name":"Home","mode":"private","serverUrl":"https://cloud.test"}]})");
    openVault();  // books named by the catalog live in a vault
    AppStateEnv e = env();
    e.sync = sync;
    // The lambda is a coroutine that captures by reference. That holds because the temporary
    // lambda lives until the end of this statement, and runToEnd finishes the task within it.
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    access().loaded().insert("b1");
    state->books[0].mode = BookMode::private_;
    state->books[0].serverUrl = "https://cloud.test";
    // The tables start empty so that tests can check exact counts and positions.
    state->accounts.clear();
    state->categories.clear();
    state->merchants.clear();
    Person owner;
    owner.id = state->device.deviceId;
    owner.role = MemberRole::owner;
    access().members()["b1"] = {owner};
    // The tables above were changed directly, so the state has to be told that its id lookups are
    // out of date. addAccount does the same after its insertion.
    state->markIdsStale();
    batch.begin();
  }

  AppState& s() { return *state; }
  Book& book() { return s().books[0]; }

  // Hands one record to the face applier as a pull of b1 would.
  void apply(const Json& record, bool joinPull = false) {
    PulledContext context{state->pulledState(), batch, "b1", "", joinPull,
                          [this](const std::vector<std::string>& keys) {
                            queued.insert(queued.end(), keys.begin(), keys.end());
                          }};
    runToEnd(face->apply(record, context));
  }

  // Replaces the protected keys of b1 instead of adding to them, so protect({}) lifts an earlier
  // protection.
  void protect(std::set<std::string> keys) { batch.protect("b1", std::move(keys)); }

  // The returned reference is good only until the account list changes again, by this helper or by
  // an applied record.
  Account& addAccount(const std::string& id, std::int64_t at = 0, const std::string& name = "") {
    Account account;
    account.id = id;
    account.bookId = "b1";
    account.name = name.empty() ? id : name;
    account.at = at;
    s().accounts.push_back(account);
    s().markIdsStale();
    return s().accounts.back();
  }

  std::vector<std::string> accountIds() {
    std::vector<std::string> ids;
    for (const Account& account : s().accounts) ids.push_back(account.id);
    return ids;
  }

  // The row to delete is named by subjectId, while id belongs to the change record itself. Two
  // deletions in one test therefore need different ids.
  static Json deletion(const std::string& id, const std::string& scope, const std::string& subject,
                       const std::string& action = "delete") {
    return Json{{"id", id}, {"at", 1700000000000}, {"actorId", "p-owner"}, {"scope", scope},
                {"action", action}, {"subjectId", subject}};
  }

  std::shared_ptr<PulledFaceSync> sync = std::make_shared<PulledFaceSync>();
  PullBatchWriter batch{transactionsHolder, PullBatchHooks{}};
  std::unique_ptr<PulledApplier> face = makePulledFace();
  std::vector<std::string> queued;

 private:
  std::vector<Tx> transactionsHolder;
};

}  // namespace voma::tests
