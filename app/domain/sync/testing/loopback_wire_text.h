#pragma once
// Small readers the loopback server's wire checks share: the query as sent, the
// exact members of a JSON object in order, and the shapes of the texts that
// travel in bodies (wire ids, Base64 of a given length).
#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/json.h"

namespace voma::test {

std::vector<std::string> splitText(const std::string& text, char by);

// The query of the request target, parameter by parameter: ("after", "5"), ...
// A parameter without "=" has the value "\x01", which no check accepts.
std::vector<std::pair<std::string, std::string>> queryOf(const httplib::Request& req);
bool hasQuery(const httplib::Request& req);

// The object's member names, in the order they arrived.
std::vector<std::string> memberNames(const Json& object);
// Nothing, or what differs from the members wanted, in order.
std::optional<std::string> membersFault(const Json& object, const std::vector<std::string>& wanted,
                                        const std::string& what);

bool wireIdText(const Json& value);
// Standard Base64 (padded) of exactly `size` bytes, or of at least `size` with `orMore`.
bool base64OfSize(const Json& value, std::size_t size, bool orMore = false);
bool capText(const Json& value);  // "read" or "write"
bool wholeAtLeast(const Json& value, long long least);

}  // namespace voma::test
