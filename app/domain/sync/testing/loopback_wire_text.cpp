/*
 * Turns the raw text of a request target and the values of a JSON body into pieces the checks can
 * compare. Queries are cut from the target as sent, without percent-decoding, so an escaped
 * character stays escaped and fails a strict comparison. The JSON readers test a value's type
 * before reading it and answer false, or a fault text, for a wrong one.
 */
#include "domain/sync/testing/loopback_wire_text.h"

#include "domain/common/base64.h"
#include "domain/common/wire_id.h"

namespace voma::test {

// Empty parts are kept, so n separators give n + 1 parts: "/a/" gives "", "a" and "", and empty
// text gives one empty part.
std::vector<std::string> splitText(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(by); at != std::string::npos; at = text.find(by, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::vector<std::pair<std::string, std::string>> queryOf(const httplib::Request& req) {
  std::vector<std::pair<std::string, std::string>> params;
  const std::size_t mark = req.target.find('?');
  if (mark == std::string::npos) return params;
  for (const std::string& part : splitText(req.target.substr(mark + 1), '&')) {
    const std::size_t equals = part.find('=');
    // Without "=" the position is npos, and substr(0, npos) takes the whole part as the name.
    params.emplace_back(part.substr(0, equals), equals == std::string::npos ? "\x01" : part.substr(equals + 1));
  }
  return params;
}

bool hasQuery(const httplib::Request& req) { return req.target.find('?') != std::string::npos; }

std::vector<std::string> memberNames(const Json& object) {
  std::vector<std::string> names;
  if (!object.is_object()) return names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

std::optional<std::string> membersFault(const Json& object, const std::vector<std::string>& wanted,
                                        const std::string& what) {
  if (!object.is_object()) return what + " is no object";
  const std::vector<std::string> names = memberNames(object);
  // The vectors are compared in order, so the right names in another order are a fault too, as are
  // extra or lacking ones.
  if (names == wanted) return std::nullopt;
  std::string got;
  for (const std::string& name : names) got += (got.empty() ? "" : ",") + name;
  return what + " members " + got;
}

bool wireIdText(const Json& value) { return value.is_string() && isWireId(value.get<std::string>()); }

bool base64OfSize(const Json& value, std::size_t size, bool orMore) {
  if (!value.is_string()) return false;
  const std::optional<std::string> bytes = base64Decode(value.get<std::string>());
  return bytes && (orMore ? bytes->size() >= size : bytes->size() == size);
}

// Comparing against Json values needs no type test: a number or null is simply unequal.
bool capText(const Json& value) { return value == Json("read") || value == Json("write"); }

bool wholeAtLeast(const Json& value, long long least) {
  // A number written as 5.0 is a float to the parser and fails, even though its value is whole.
  return value.is_number_integer() && value.get<long long>() >= least;
}

}  // namespace voma::test
