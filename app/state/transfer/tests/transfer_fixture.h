#pragma once
// A state with one book of a few entries (one carrying an attachment), reloaded
// from the same home as often as a test likes, as after a restart.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "domain/common/clock.h"
#include "state/tests/state_fixture.h"
#include "state/transfer/book_transfers.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/catalog/book_opening.h"
#include "tests/event_pump.h"

namespace voma::tests {

class TransferFixture : public StateFixture {
 protected:
  // The state as the program makes it; `cloud` replaces its sync client.
  AppState& start(std::shared_ptr<CloudSync> cloud = nullptr) {
    cloud_ = std::move(cloud);
    return restart();
  }

  AppState& restart() {
    if (state) runToEnd(state->flushPendingWrites().settled());
    state.reset();
    AppStateEnv e = env();
    e.cloud = cloud_;
    if (makeSync_) e.sync = makeSync_();
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    return *state;
  }

  // A local book "Home" with `entries` expenses; the first carries an attachment
  // unless told otherwise.
  std::string addBook(int entries, NewBookOptions options = {}, bool withFile = true) {
    AppState& s = *state;
    options.name = options.name.empty() ? "Home" : options.name;
    options.baseCurrency = "CNY";
    AccountDraft cash;
    cash.name = "Cash";
    cash.currency = "CNY";
    options.accounts = {cash};
    runToEnd(s.catalog().addBook(options));
    const std::string bookId = s.currentBookId;
    const std::string accountId = s.bookAccounts(bookId).front().id;
    std::optional<TxFile> file;
    runToEnd([&]() -> QCoro::Task<> { file = co_await s.ledger().saveTxFile(bookId, Bytes(64, 0x42), "image/png", "r.png"); }());
    for (int i = 0; i < entries; ++i) {
      TxExtras extras;
      extras.note = "entry " + std::to_string(i);
      if (i == 0 && file && withFile) extras.files = {*file};
      s.ledger().addTx(accountId, 100 + i, std::nullopt, Clock::now(), TxType::expense, extras);
    }
    runToEnd(s.flushPendingWrites());
    return bookId;
  }

  int entriesOf(const std::string& bookId) const {
    return static_cast<int>(std::count_if(state->transactions.begin(), state->transactions.end(),
                                          [&](const Tx& tx) { return tx.bookId == bookId; }));
  }

  // Opens the current book as the shell does after its first frame.
  void openCurrent() {
    state->opening().finishOpeningBook();
    waitUntil([&] { return state->bookContentsReady(state->currentBookId); });
  }

  static void waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) pumpEvents();
    ASSERT_TRUE(done()) << "gave up waiting";
  }


  std::shared_ptr<CloudSync> cloud_;
  // Each state's sync coordination; none: the program's own.
  std::function<std::shared_ptr<SyncCoordination>()> makeSync_;
};

}  // namespace voma::tests
