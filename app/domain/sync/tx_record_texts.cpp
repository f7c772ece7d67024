/*
 * Turns transactions into their sync JSON texts and digests inside onWorker, while the calling
 * coroutine awaits the result. Both overloads build each record with textOf and return an empty
 * list without starting any work when there is nothing to do.
 */
#include "domain/sync/tx_record_texts.h"

#include "domain/common/json.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_plain_records.h"

namespace voma {

namespace {

TxRecordText textOf(const Tx& tx) {
  std::string text = syncPlainJson(txSyncPlain(tx));
  // Taken before text is moved into the result; afterwards the string would no longer hold it.
  std::string digest = syncPlainDigest(text);
  return TxRecordText{std::move(text), std::move(digest)};
}

}  // namespace

QCoro::Task<std::vector<TxRecordText>> txRecordTexts(std::shared_ptr<const std::vector<Tx>> txs) {
  if (!txs || txs->empty()) co_return std::vector<TxRecordText>{};
  // The lambda owns a share of the vector, which keeps the entries alive until the work ends.
  QCoro::Task<std::vector<TxRecordText>> working = onWorker<std::vector<TxRecordText>>([txs = std::move(txs)] {
    std::vector<TxRecordText> texts;
    texts.reserve(txs->size());
    for (const Tx& tx : *txs) texts.push_back(textOf(tx));
    return texts;
  });
  co_return co_await std::move(working);
}

QCoro::Task<std::vector<TxRecordText>> txRecordTexts(std::shared_ptr<const std::vector<Tx>> txs,
                                                     std::vector<std::size_t> places) {
  if (!txs || places.empty()) co_return std::vector<TxRecordText>{};
  QCoro::Task<std::vector<TxRecordText>> working =
      onWorker<std::vector<TxRecordText>>([txs = std::move(txs), places = std::move(places)] {
        std::vector<TxRecordText> texts;
        texts.reserve(places.size());
        // Each place must be below txs->size(), since the index is not checked. A place given
        // twice yields its record twice.
        for (const std::size_t place : places) texts.push_back(textOf((*txs)[place]));
        return texts;
      });
  co_return co_await std::move(working);
}

}  // namespace voma
