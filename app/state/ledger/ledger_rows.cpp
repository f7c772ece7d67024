// The entries' vault rows: a posted, edited or deleted entry's row is written on
// the entries' write chain, and only then does the rest of its commit run. A row
// whose write failed is kept with what its commit still had to do and is written
// again before the next entry's row and at every flush.
#include <QDebug>

#include "state/ledger/book_ledger.h"

namespace voma {

QCoro::Task<bool> BookLedger::commitTxRow_(Tx tx, bool gone, std::vector<TxTail> tails) {
  const LifeWatch alive = lifetime_.watch();
  const std::pair<std::string, std::string> key{tx.bookId, tx.id};
  if (const auto earlier = unwrittenTxs_.find(key); earlier != unwrittenTxs_.end()) {
    std::vector<TxTail> all = std::move(earlier->second.tails);
    all.insert(all.end(), tails.begin(), tails.end());
    tails = std::move(all);
    unwrittenTxs_.erase(earlier);
  }
  retryUnwrittenTxs();
  const Pending write = gone ? host_.forgetTx(tx) : host_.persistTx(tx);
  bool failed = false;
  try {
    co_await write;
    alive.check();
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) {
    qWarning().noquote() << "voma tx" << QString::fromStdString(tx.id) << "not written; kept for the next write";
    unwrittenTxs_[key] = UnwrittenTx{tx, gone, std::move(tails)};
    co_return false;
  }
  for (const TxTail& each : tails) {
    co_await each();
    alive.check();
  }
  co_return true;
}

void BookLedger::retryUnwrittenTxs() {
  if (unwrittenTxs_.empty()) return;
  auto pending = std::exchange(unwrittenTxs_, {});
  for (auto& [key, unwritten] : pending) {
    core_.trackWrite(startTask_([this, unwritten = std::move(unwritten)](LifeWatch) -> QCoro::Task<> {
      co_await commitTxRow_(unwritten.tx, unwritten.gone, unwritten.tails);
    }));
  }
}

}  // namespace voma
