/*
 * Judges a signed request by its text and answers the first fault found, or nothing.
 * signedFramingFault looks only at method, path and headers, so it holds for any route, while
 * opsPageFault and opsBatchFault take the query and the parsed body of the two ops requests. The
 * faults come back as short texts naming the offending part. No state is kept between calls, and
 * the checks run in a fixed order, since later ones lean on what earlier ones have settled.
 */
#include "domain/sync/testing/loopback_wire_checks.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/wire_id.h"
#include "domain/sync/testing/loopback_wire_text.h"

namespace voma::test {
namespace {

constexpr int kMostOps = 1024;
constexpr std::size_t kSealedBoxMinimum = 12 + 16;  // nonce and tag

// Empty text fails, so a missing header or an empty parameter is never taken for a number. The
// cast to unsigned char matters: the ctype functions are undefined for negative values other than
// EOF.
bool allOf(const std::string& text, int (*test)(int)) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// Empty text passes here, unlike in allOf; the nonce check tests the length first.
bool lowerHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A page size the protocol asks for: 1 to 1024 operations.
bool pageSizeText(const std::string& text) {
  // The order keeps std::stoi from throwing: digits only, then at most four of them, then the
  // value. "1024" passes, "1025" and "0" fail, and "0005" passes as 5.
  return allOf(text, ::isdigit) && text.size() <= 4 && std::stoi(text) >= 1 && std::stoi(text) <= kMostOps;
}

// The server reads no body of a GET: one announced is off the wire, and its bytes
// are still on the connection.
bool unreadBody(const httplib::Request& req) {
  const std::string length = req.get_header_value("Content-Length");
  return req.method == "GET" && ((!length.empty() && length != "0") || req.has_header("Transfer-Encoding"));
}

// The leading "/" gives an empty first part, so "/v1/books/b1/objects/o1" splits into six, with b1
// at index 3 and "objects" at index 4.
bool objectDownload(const httplib::Request& req) {
  const std::vector<std::string> parts = splitText(req.path, '/');
  return req.method == "GET" && parts.size() == 6 && parts[3].size() > 0 && parts[4] == "objects";
}

}  // namespace

std::optional<std::string> signedFramingFault(const httplib::Request& req) {
  static const std::vector<std::string> kMethods{"GET", "POST", "PUT", "DELETE"};
  if (std::find(kMethods.begin(), kMethods.end(), req.method) == kMethods.end()) return "method " + req.method;
  if (!req.path.starts_with("/v1/")) return "path " + req.path;
  if (unreadBody(req)) return "body on " + req.method + " " + req.path;
  const std::string type = req.get_header_value("content-type");
  // The label is compared whole, so "application/json; charset=utf-8" is refused, and a GET must
  // carry a label too.
  if (type != "application/json" && type != "application/octet-stream") return "content-type '" + type + "'";
  if (type == "application/octet-stream" && !objectDownload(req)) return "binary label on " + req.method + " " + req.path;
  const std::string auth = req.get_header_value("Authorization");
  // The prefix with its space is 11 characters long; what follows must be the device's wire id.
  if (!auth.starts_with("VomaDevice ") || !isWireId(auth.substr(11))) return "authorization '" + auth + "'";
  if (!allOf(req.get_header_value("X-Voma-Timestamp"), ::isdigit)) return "timestamp";
  const std::string nonce = req.get_header_value("X-Voma-Nonce");
  if (nonce.size() != 32 || !lowerHex(nonce)) return "nonce '" + nonce + "'";
  const std::optional<std::string> signature = base64Decode(req.get_header_value("X-Voma-Signature"));
  if (!signature || signature->size() != 64) return "signature";
  if (req.has_header("X-Voma-Create-Token") && !(req.method == "POST" && req.path == "/v1/books")) {
    return "creation token on " + req.method + " " + req.path;
  }
  return std::nullopt;
}

std::optional<std::string> opsPageFault(const httplib::Request& req) {
  const auto params = queryOf(req);
  // The count comes first because the lines below index params[0] and params[1] directly.
  if (params.size() != 2 && params.size() != 3) return "ops page query " + req.target;
  if (params[0].first != "after" || !allOf(params[0].second, ::isdigit)) return "ops page after " + req.target;
  if (params[1].first != "limit" || !pageSizeText(params[1].second)) return "ops page limit " + req.target;
  if (params.size() == 3 && (params[2].first != "bucket_id" || !isWireId(params[2].second))) {
    return "ops page bucket " + req.target;
  }
  return std::nullopt;
}

std::optional<std::string> opsBatchFault(const Json& body) {
  if (!body.is_object() || body.size() != 1 || !body.contains("ops") || !body["ops"].is_array()) {
    return "ops batch body";
  }
  const Json& ops = body["ops"];
  if (ops.empty() || ops.size() > static_cast<std::size_t>(kMostOps)) return "ops batch of " + std::to_string(ops.size());
  std::string box;  // cipher texts are no secret: decoded by table, into one buffer
  for (const Json& op : ops) {
    if (!op.is_object() || op.size() != 2 || !op.contains("bucket_id") || !op.contains("ciphertext")) {
      return "ops batch row " + op.dump();
    }
    if (!op["bucket_id"].is_string() || !isWireId(op["bucket_id"].get_ref<const std::string&>())) {
      return "ops batch bucket";
    }
    const Json& ciphertext = op["ciphertext"];
    // box is overwritten by each row's decoding; its size is read only after the decoding
    // succeeded.
    if (!ciphertext.is_string() || !base64DecodePublic(ciphertext.get_ref<const std::string&>(), box) ||
        box.size() < kSealedBoxMinimum) {
      return "ops batch ciphertext";
    }
  }
  return std::nullopt;
}

}  // namespace voma::test
