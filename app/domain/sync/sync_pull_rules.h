#pragma once
// The small rules a pull applies to each opened record: the plain key it is kept
// under, whether a pending local change blocks it, whether it came from the one
// bucket allowed to carry its kind, what it says of the book's face, and how far
// the read position may move after a page.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

// The key the sync bookkeeping tracks the record under, or none.
std::optional<std::string> syncKeyOfDecoded(const std::string& bucketId, const Json& record);

// The transaction a tx_void or tx_put is about, or none.
std::optional<std::string> syncTxIdOf(const Json& record);

// A pending local change among `keys` keeps the pulled record with this plain key out.
bool syncRecordBlocked(const std::string& plainKey, const std::set<std::string>& keys);
// A pending local edit of the transaction keeps it alive against a pulled void.
bool syncVoidBlocked(const std::string& txId, const std::set<std::string>& keys);
// A pending local void keeps the transaction gone against a pulled copy.
bool syncPutBlocked(const std::string& txId, const std::set<std::string>& keys);

// Honest devices write each kind only into its own bucket; a record found
// anywhere else is not taken, whoever the server says wrote it. Kinds this
// version does not know pass.
bool syncRecordFromItsBucket(const std::string& bucketId, const Json& record);

// What a record says of the book's name and cover.
struct SyncFace {
  std::optional<std::string> name;         // a header's trimmed, non-empty name
  bool isCover = false;
  std::optional<std::string> coverFileId;  // a cover's file id, none when cleared
};
SyncFace syncFaceOf(const Json& record);

// The largest of the applied sequence (0 when negative) and every given one.
std::int64_t nextAppliedSeq(std::int64_t applied, const std::vector<std::int64_t>& seqs);

}  // namespace voma
