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

// What became of one box: unreadable when it or its key is not base64; else
// opened, or none when it does not open with its key or its text is not UTF-8.
struct OpenedBox {
  bool readable = true;
  std::optional<OpenedRecord> opened;
};

// One answer per box, in order. The boxes and their keys come as base64 texts,
// decoded on the worker with the rest.
QCoro::Task<std::vector<OpenedBox>> openSyncRecords(std::vector<std::string> keyTexts,
                                                    std::vector<std::string> boxTexts);

}  // namespace voma
