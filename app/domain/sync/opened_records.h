#pragma once
// Pulled operations opened, checked and read on a worker: a page's worth of
// boxes comes back as text, parsed record and digest, so that the UI thread only
// applies what it gets.
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "domain/common/json.h"
#include "domain/crypto/book_crypto.h"

namespace voma {

struct OpenedRecord {
  std::string text;    // the opened bytes, valid UTF-8
  Json record;         // the text parsed; discarded when it is not JSON
  std::string digest;  // of the text, as the sync state keeps it
};

// One answer per box, in order: none for a box that does not open with its key
// or whose text is not UTF-8.
QCoro::Task<std::vector<std::optional<OpenedRecord>>> openSyncRecords(std::vector<Bytes> keys,
                                                                      std::vector<Bytes> boxes);

}  // namespace voma
