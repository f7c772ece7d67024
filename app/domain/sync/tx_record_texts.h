#pragma once
// The sync texts of entries and their digests, worked out on a worker from
// entries no one changes meanwhile (copies of the list's): the push of a large
// book makes tens of thousands of them, too many for the UI thread.
#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

struct TxRecordText {
  std::string text;    // as sealed
  std::string digest;  // of that text
};

// One text and digest per entry, in the entries' order. The entries are only
// read, by the worker and by anyone else meanwhile.
QCoro::Task<std::vector<TxRecordText>> txRecordTexts(std::shared_ptr<const std::vector<Tx>> txs);
// The same for the entries at the given places of `txs`, in that order.
QCoro::Task<std::vector<TxRecordText>> txRecordTexts(std::shared_ptr<const std::vector<Tx>> txs,
                                                     std::vector<std::size_t> places);

}  // namespace voma
