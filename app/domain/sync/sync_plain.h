#pragma once
// The canonical text of a sync record and its digest. Digests are compared with
// those of every peer, so the text is fixed to the byte (canonical_json.h). A
// record with a change-record list ("records") that would not fit in one
// operation keeps only its newest change records.
#include <string>
#include <string_view>

#include "domain/common/json_fwd.h"

namespace voma {

inline constexpr std::size_t kSyncPlainMaxBytes = 61440;

std::string syncPlainJson(const Json& record);
// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
std::string syncPlainDigest(std::string_view plainText);

}  // namespace voma
