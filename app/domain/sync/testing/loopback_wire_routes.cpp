/*
 * Matches a request against a table of path shapes and methods, then runs the matching row's check
 * on its query and body. requestFault splits the path once and hands the segments on, so that
 * checks can read ids by position. The checks share one signature, whether or not they use each
 * argument, because the table holds them as plain function pointers. A fault text from a check
 * becomes a 400 here; the 404, 405 and 413 answers are decided outside the checks.
 */
#include "domain/sync/testing/loopback_wire_routes.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "domain/common/wire_id.h"
#include "domain/sync/testing/loopback_body_checks.h"
#include "domain/sync/testing/loopback_wire_checks.h"
#include "domain/sync/testing/loopback_wire_text.h"

namespace voma::test {
namespace {

using Fault = std::optional<std::string>;
using Parts = std::vector<std::string>;

constexpr std::size_t kSmallestSealedObject = 12 + 16 + 1;  // nonce, tag and one byte
constexpr std::size_t kLargestSealedObject = 8u * 1024 * 1024 + 64;

// A path segment "*" stands for one id.
struct Route {
  // Literal segments must match exactly; fits and pathIdsFault both walk shape and the path's
  // segments index by index.
  std::vector<std::string> shape;
  std::string method;
  // Returns nothing when query and body have the route's form. It runs only after the shape,
  // method and path ids have passed, so it may index parts as far as its shape reaches.
  Fault (*check)(const httplib::Request& req, const Parts& parts, const std::string& signer, const JsonBody& body);
};

// A lone "?" with nothing after it already counts as a query.
Fault noQuery(const httplib::Request& req) {
  return hasQuery(req) ? Fault("query on " + req.method + " " + req.path) : std::nullopt;
}

Fault bare(const httplib::Request& req, const Parts&, const std::string&, const JsonBody&) {
  if (Fault fault = noQuery(req)) return fault;
  return req.body.empty() ? std::nullopt : Fault("body on " + req.method + " " + req.path);
}

// The body check is a template argument, not a captured value, so each use is an ordinary function
// whose address fits Route::check. It receives the body as raw text, not the parsed JsonBody.
template <Fault (*BodyCheck)(const std::string&)>
Fault jsonBody(const httplib::Request& req, const Parts&, const std::string&, const JsonBody&) {
  if (Fault fault = noQuery(req)) return fault;
  return BodyCheck(req.body);
}

// A fault in the body is reported before one in the query.
Fault opsPage(const httplib::Request& req, const Parts&, const std::string&, const JsonBody&) {
  if (!req.body.empty()) return "body on an ops page";
  return opsPageFault(req);
}

// Unlike the jsonBody routes, this one works on the parsed form that the caller's JsonBody
// supplies.
Fault opsBatch(const httplib::Request& req, const Parts&, const std::string&, const JsonBody& body) {
  if (Fault fault = noQuery(req)) return fault;
  return opsBatchFault(body.json());
}

// parts[4] is the device id in the path v1, books, *, devices, *; it goes to the body check
// together with the signer.
Fault registration(const httplib::Request& req, const Parts& parts, const std::string& signer, const JsonBody&) {
  if (Fault fault = noQuery(req)) return fault;
  return registrationFault(req.body, parts[4], signer);
}

bool cursorText(const std::string& text) { return text.empty() || isWireId(text); }

// Both cursors, possibly empty; the bare path only asks whether the server keeps requests.
Fault keyRequestPage(const httplib::Request& req, const Parts& parts, const std::string&, const JsonBody&) {
  if (!req.body.empty()) return "body on a key-request page";
  const auto params = queryOf(req);
  // Only a target without "?" gives no parameters: a lone "?" yields one with an empty name and is
  // refused below. The bucket-key-requests path has no bare form, so there both cursors are
  // required.
  if (params.empty() && parts[3] == "doc-key-requests") return std::nullopt;
  const bool ok = params.size() == 2 && params[0].first == "after_bucket" && cursorText(params[0].second) &&
                  params[1].first == "after_device" && cursorText(params[1].second);
  return ok ? std::nullopt : Fault("key-request page " + req.target);
}

// The body's size is left to objectSizeFault, which answers 413 where a fault from here would
// become a 400.
Fault objectUpload(const httplib::Request& req, const Parts&, const std::string&, const JsonBody&) {
  const auto params = queryOf(req);
  if (params.size() != 1 || params[0].first != "bucket_id" || !isWireId(params[0].second)) {
    return "object upload query " + req.target;
  }
  return std::nullopt;
}

// The counterpart of the label rule in signedFramingFault: there the binary label is allowed only
// on a download, here a download must have it.
Fault objectDownload(const httplib::Request& req, const Parts& parts, const std::string& signer, const JsonBody& body) {
  if (req.get_header_value("content-type") != "application/octet-stream") return "object fetch not labelled binary";
  return bare(req, parts, signer, body);
}

// Built once, on first use. A path with several methods has one row for each, and the shapes are
// distinct enough that a path fits only one of them. A new row must keep its segment count in step
// with the indexes its check reads.
const std::vector<Route>& routes() {
  static const std::vector<Route> kRoutes{
      {{"v1", "books"}, "POST", jsonBody<createBookFault>},
      {{"v1", "books", "*"}, "DELETE", bare},
      {{"v1", "invites", "pending"}, "GET", bare},
      {{"v1", "books", "*", "devices"}, "GET", bare},
      {{"v1", "books", "*", "devices", "*"}, "PUT", registration},
      {{"v1", "books", "*", "devices", "*"}, "DELETE", bare},
      {{"v1", "books", "*", "devices", "*", "todo"}, "GET", bare},
      {{"v1", "books", "*", "devices", "*", "todo"}, "PUT", jsonBody<keepTodoFault>},
      {{"v1", "books", "*", "grants"}, "GET", bare},
      {{"v1", "books", "*", "bucket-key-requests"}, "GET", keyRequestPage},
      {{"v1", "books", "*", "bucket-key-requests"}, "PUT", jsonBody<keyAnswersFault>},
      {{"v1", "books", "*", "doc-key-requests"}, "GET", keyRequestPage},
      {{"v1", "books", "*", "doc-key-requests"}, "PUT", jsonBody<keyAnswersFault>},
      {{"v1", "books", "*", "invites"}, "POST", jsonBody<inviteFault>},
      {{"v1", "books", "*", "buckets"}, "POST", jsonBody<bucketCreationFault>},
      {{"v1", "books", "*", "buckets", "*", "seal"}, "POST", jsonBody<sealFault>},
      {{"v1", "books", "*", "leave"}, "POST", jsonBody<leaveFault>},
      {{"v1", "books", "*", "ops"}, "GET", opsPage},
      {{"v1", "books", "*", "ops"}, "POST", opsBatch},
      {{"v1", "books", "*", "objects", "*"}, "PUT", objectUpload},
      {{"v1", "books", "*", "objects", "*"}, "GET", objectDownload},
      {{"v1", "books", "*", "objects", "*"}, "DELETE", bare},
      {{"v1", "books", "*", "wakeup"}, "POST", jsonBody<wakeupFault>},
  };
  return kRoutes;
}

// The path's segments after the leading "/": "/v1/books/b1" gives v1, books, b1.
Parts segmentsOf(const std::string& path) {
  Parts parts = splitText(path, '/');
  // Only one empty segment is dropped. "/v1/books/" keeps an empty third segment, which fits no
  // "*", so it ends as a 404 and not as a book without an id.
  if (!parts.empty() && parts.front().empty()) parts.erase(parts.begin());
  return parts;
}

bool fits(const Route& route, const Parts& parts) {
  if (route.shape.size() != parts.size()) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // An id of the wrong form still fits, as long as it is not empty; pathIdsFault then answers
    // 400 instead of letting it pass for an unknown path.
    if (route.shape[i] == "*" ? parts[i].empty() : route.shape[i] != parts[i]) return false;
  }
  return true;
}

// Ids in the path, where the route has its "*".
Fault pathIdsFault(const Route& route, const Parts& parts) {
  // Indexes shape by the path's length, so it may be called only after fits has found the two
  // equally long.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (route.shape[i] == "*" && !isWireId(parts[i])) return "path id '" + parts[i] + "'";
  }
  return std::nullopt;
}

std::optional<WireRefusal> objectSizeFault(const httplib::Request& req, const Route& route) {
  // The check's address tells the upload row from the others; an upload route with another check
  // would escape the limits.
  if (route.check != objectUpload) return std::nullopt;
  // Both limits are inclusive: a body of 28 bytes is refused, one of 29 accepted.
  if (req.body.size() >= kSmallestSealedObject && req.body.size() <= kLargestSealedObject) return std::nullopt;
  return WireRefusal{413, "too_large", "object of " + std::to_string(req.body.size()) + " bytes"};
}

}  // namespace

std::optional<WireRefusal> requestFault(const httplib::Request& req, const std::string& signer, const JsonBody& body) {
  const Parts parts = segmentsOf(req.path);
  bool pathKnown = false;
  for (const Route& route : routes()) {
    if (!fits(route, parts)) continue;
    pathKnown = true;
    // Another row may have the same shape with the right method, so the search goes on; pathKnown
    // remembers the match for the 405 below.
    if (route.method != req.method) continue;
    if (Fault fault = pathIdsFault(route, parts)) return WireRefusal{400, "invalid", *fault};
    if (Fault fault = route.check(req, parts, signer, body)) return WireRefusal{400, "invalid", *fault};
    // Size comes last, so an upload with a bad id or query gets 400 even when its body is also too
    // large.
    return objectSizeFault(req, route);
  }
  if (pathKnown) return WireRefusal{405, "method", req.method + " " + req.path};
  return WireRefusal{404, "not_found", "no request has the path " + req.path};
}

}  // namespace voma::test
