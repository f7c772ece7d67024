#pragma once
// What the loopback server refuses before it looks at a request's meaning: the
// framing every signed request shares and the exact shape of the requests whose
// form is fixed (the ops page and the ops batch). Each check answers what is
// wrong, or nothing, so that a client that strays from the wire is refused
// here rather than understood by a lenient fixture. One small function per
// request keeps these apart from the server's behaviour.
#include <httplib.h>

#include <optional>
#include <string>

#include "domain/common/json.h"

namespace voma::test {

// Method, path, the five headers of a signed request and where the binary label
// and the creation token may appear.
std::optional<std::string> signedFramingFault(const httplib::Request& req);

// GET ops: exactly "after" (a whole number), "limit" (1 to 1024) and, for a
// bucket's page, "bucket_id" (a wire id), in that order and nothing else.
std::optional<std::string> opsPageFault(const httplib::Request& req);

// POST ops: {"ops": [...]} and nothing else; 1 to 1024 operations, each exactly
// {"bucket_id": wire id, "ciphertext": standard Base64 of a sealed box}.
std::optional<std::string> opsBatchFault(const Json& body);

}  // namespace voma::test
