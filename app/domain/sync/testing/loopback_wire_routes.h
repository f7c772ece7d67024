#pragma once
// The requests of "voma-sync/1" the loopback server knows, each with the method,
// path, query and body it takes. A request off this table is refused and kept as
// a wire fault: a path no request has (404 "not_found"), a method the path does
// not take (405 "method"), an object outside the object limits (413
// "too_large"), and any other query or body off its form (400 "invalid").
#include <httplib.h>

#include <optional>
#include <string>

#include "domain/sync/testing/loopback_json_body.h"

namespace voma::test {

struct WireRefusal {
  int status = 400;
  std::string word = "invalid";
  std::string what;  // what was wrong, for the tests to read
};

// `signer` is the device whose signature the request carries; `body` reads the request's.
std::optional<WireRefusal> requestFault(const httplib::Request& req, const std::string& signer, const JsonBody& body);

}  // namespace voma::test
