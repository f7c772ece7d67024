#pragma once
// A loaded book "b1" (base CNY) with its key, four accounts and typed rates:
// USD 1 = CNY 7 = EUR 0.5 = BTC 0.014, so 1 BTC = 500 CNY; KPW has no rate.
#include "domain/records/person.h"
#include "state/sync/cloud_coordination.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {

inline const Bytes kLedgerKey(32, 0x5a);

class LedgerFixture : public StateFixture {
 protected:
  AppState& withBook(BookMode mode = BookMode::local) {
    AppStateEnv e = env();
    e.sync = outbox;
    e.cloud = cloud;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    AppState& s = *state;
    runToEnd(s.store()->saveDeviceWrap("b1", kLedgerKey));
    Book book;
    book.id = "b1";
    book.name = "Home";
    book.mode = mode;
    book.baseCurrency = "CNY";
    s.books = {book};
    s.currentBookId = "b1";
    access().loaded().insert("b1");
    access().bmkCache()["b1"] = kLedgerKey;
    access().features()["b1"] = BookFeatures{};
    s.accounts = {account("a-cny", "CNY"), account("a-usd", "USD"), account("a-eur", "EUR"),
                  account("a-btc", "BTC"), account("a-kpw", "KPW")};
    BookFx fx;
    fx.manualPerUsd = {{"USD", 1.0}, {"CNY", 7.0}, {"EUR", 0.5}, {"BTC", 0.014}};
    access().fx()["b1"] = fx;
    // b1 stands for a book whose server already holds what this device had: no
    // round seeds its queue.
    outbox->outbox().markSeeded("b1");
    return s;
  }

  static Account account(const std::string& id, const std::string& currency, const std::string& bookId = "b1") {
    Account a;
    a.id = id;
    a.bookId = bookId;
    a.name = id;
    a.currency = currency;
    return a;
  }

  // This device's member in b1 becomes a plain member of one group with these rights.
  void asMember(const PermissionGroupChanges& rights) {
    PermissionGroup group;
    group.id = "g-1";
    group.bookId = "b1";
    access().groups() = {group.copyWith(rights)};
    Person me;
    me.id = state->device.deviceId;
    me.role = MemberRole::member;
    me.permGroupIds = {"g-1"};
    access().members()["b1"] = {me};
  }

  void asOwner() {
    Person me;
    me.id = state->device.deviceId;
    me.role = MemberRole::owner;
    access().members()["b1"] = {me};
  }

  std::optional<Json> row(const std::string& id, const std::string& kind = "tx") {
    return state->store()->readPayload(kLedgerKey, "b1", id, kind);
  }

  void flush() { runToEnd(state->flushPendingWrites()); }
  // Lets the writes and the rounds they start run out. A round starts once its
  // entry's write ends, and a write made during a round may end after it, so
  // both are waited for until neither is left.
  void settle(const std::string& bookId = "b1") {
    for (;;) {
      const Pending writes = state->flushPendingWrites();
      const bool quiet = writes.isDone() && !outbox->syncRunning(bookId);
      runToEnd(writes);
      if (quiet) return;
      runToEnd(outbox->settleRound(bookId));
    }
  }

  std::shared_ptr<CloudCoordination> outbox = std::make_shared<CloudCoordination>();
  std::shared_ptr<CloudSync> cloud;  // none: the program's own
};

}  // namespace voma::tests
