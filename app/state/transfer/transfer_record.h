#pragma once
// The transfer record's JSON forms (vault kind "local_transfer", id "active"):
// "v" 1 and "kind" "upload" or "leave", then the keys each step adds.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "domain/common/json_fwd.h"
#include "domain/records/book.h"

namespace voma {

// The keys of a previous upload record are kept, then "v", "kind", "url", "pin",
// "token" and "discard" written over them.
Json uploadRecord(const std::optional<Json>& previous, const std::string& url, const std::string& pin,
                  const std::string& token, const std::set<std::string>& discard);
Json leaveRecord(const Book& source, bool abandon, const std::set<std::string>& discard);
Json leaveChoice(bool lastDevice, const std::string& successor);
Json preparedMark();
Json filesQueuedMark(std::int64_t uploads);
Json cloudPatch(const std::string& url, const std::string& pin, const std::optional<std::string>& token);

}  // namespace voma
