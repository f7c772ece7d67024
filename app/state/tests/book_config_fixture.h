#pragma once
// A state with one open local book "b1" (base currency CNY) whose owner is this
// device, a sync coordination that writes down the keys and pushes it is asked
// for, and helpers that add entries, documents and a member without the manage right.
// The keys are written down whatever the book's mode: which books may keep them
// is the coordination's own rule, tested with the outbox.
#include "state/tests/state_fixture.h"

namespace voma::tests {

class RecordingConfigSync : public NoSyncCoordination {
 public:
  std::vector<std::string> calls;
  void pushCloud(const std::string& bookId) override { calls.push_back("push " + bookId); }
  void pushCloudSoon(const std::string& bookId) override { calls.push_back("push soon " + bookId); }
  void dequeue(const std::string& bookId, const std::vector<std::string>& keys) override {
    for (const std::string& key : keys) calls.push_back("dequeue " + bookId + " " + key);
  }
  void dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>&) override {
    calls.push_back("drop gone " + bookId);
  }

 protected:
  void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) override {
    for (const std::string& key : keys) calls.push_back("enqueue " + bookId + " " + key);
  }
};

class BookConfigFixture : public StateFixture {
 protected:
  void SetUp() override {
    StateFixture::SetUp();
    setPref("data_rev", 2);
    setPref("book_catalog",
            R"({"currentBookId":"b1","books":[{"id":"b1","name":"Home","mode":"local"},{"id":"b2","name":"Club","mode":"local"}]})");
    openVault();  // books named by the catalog live in a vault
    AppStateEnv e = env();
    e.sync = sync;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    sync->setServerBookCheck({});
    access().loaded().insert("b1");
    state->accounts.clear();
    state->categories.clear();
    state->merchants.clear();
    state->markIdsStale();
    sync->calls.clear();
  }

  AppState& s() { return *state; }

  // This device becomes a member of b1 whose only group may add entries but not manage.
  void becomeNonManager() {
    PermissionGroup group;
    group.id = "pg-writer";
    group.bookId = "b1";
    group.name = "Writer";
    group.allAccounts = true;
    group.viewTxs = TxScope::all;
    group.addExpense = true;
    access().groups().push_back(group);
    Person me;
    me.id = s().device.deviceId;
    me.role = MemberRole::member;
    me.permGroupIds = {"pg-writer"};
    Person owner;
    owner.id = "p-owner";
    owner.role = MemberRole::owner;
    access().members()["b1"] = {owner, me};
  }

  Account& addAccountRow(std::string id, AccountType type, std::string currency, std::int64_t opening = 0,
                         std::string bookId = "b1") {
    Account account;
    account.id = std::move(id);
    account.bookId = std::move(bookId);
    account.name = account.id;
    account.type = type;
    account.currency = std::move(currency);
    account.openingCents = opening;
    s().accounts.push_back(account);
    s().markIdsStale();
    return s().accounts.back();
  }

  Tx& addEntry(std::string id, TxType type, std::int64_t baseCents, TimePoint when, std::string accountId = "cash",
               std::optional<std::string> categoryId = std::nullopt) {
    Tx tx;
    tx.id = std::move(id);
    tx.bookId = "b1";
    tx.type = type;
    tx.amountCents = baseCents;
    tx.baseCents = baseCents;
    tx.accountId = std::move(accountId);
    tx.categoryId = std::move(categoryId);
    tx.memberId = s().device.deviceId;
    tx.happenedAt = when;
    s().transactions.push_back(tx);
    return s().transactions.back();
  }

  BookDoc& addDoc(std::string id, BookDocStatus status, std::string fromAccountId) {
    BookDoc doc;
    doc.id = std::move(id);
    doc.bookId = "b1";
    doc.status = status;
    doc.fromAccountId = std::move(fromAccountId);
    access().docs().push_back(doc);
    return access().docs().back();
  }

  std::vector<OpRecord> history(const std::string& bookId = "b1") {
    const auto payload = s().configOf(bookId);
    return payload ? payload->records : std::vector<OpRecord>{};
  }

  std::shared_ptr<RecordingConfigSync> sync = std::make_shared<RecordingConfigSync>();
};

}  // namespace voma::tests
