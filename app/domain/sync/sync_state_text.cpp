/*
 * Writes a book's state as JSON text in one pass, taking "pushed" and "synced" from the round's
 * sets and ignoring what the state holds under those names. Other members are written from the
 * state in its own order. A state that is no object counts as empty, so the result is still an
 * object with these two members.
 */
#include "domain/sync/sync_state_text.h"

#include "domain/common/json.h"
#include "domain/common/json_text.h"

namespace voma {
namespace {

// Room for the sets' text, exact when no key needs escaping.
std::size_t setsSize(const std::set<std::string>& pushed, const std::map<std::string, std::string>& synced) {
  // A pushed key adds two quotes and a comma, a digest pair four quotes, a colon and a comma: "ab"
  // counts 5, and "ab" with digest "cd" counts 10. The two empty members with all their brackets
  // take 25 of the 64.
  std::size_t size = 64;
  for (const std::string& key : pushed) size += key.size() + 3;
  for (const auto& [key, digest] : synced) size += key.size() + digest.size() + 6;
  return size;
}

void appendPushed(std::string& out, const std::set<std::string>& pushed) {
  out += '[';
  bool first = true;
  for (const std::string& key : pushed) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, key);
  }
  out += ']';
}

void appendSynced(std::string& out, const std::map<std::string, std::string>& synced) {
  out += '{';
  bool first = true;
  for (const auto& [key, digest] : synced) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, key);
    out += ':';
    appendJsonString(out, digest);
  }
  out += '}';
}

}  // namespace

std::string syncStateText(const Json& state, const std::set<std::string>& pushed,
                          const std::map<std::string, std::string>& synced) {
  std::string out;
  out.reserve(setsSize(pushed, synced) + (state.is_object() ? 4096 : 0));
  bool first = true;
  const auto member = [&](const std::string& key) {
    // The first member opens the object. The closing brace at the end has its partner because
    // "pushed" and "synced" are written in every case.
    out += first ? '{' : ',';
    first = false;
    appendJsonString(out, key);
    out += ':';
  };
  bool wrotePushed = false;
  bool wroteSynced = false;
  if (state.is_object()) {
    for (const auto& [key, value] : state.get_ref<const Json::object_t&>()) {
      member(key);
      if (key == "pushed") {
        appendPushed(out, pushed);
        wrotePushed = true;
      } else if (key == "synced") {
        appendSynced(out, synced);
        wroteSynced = true;
      } else {
        out += compactJsonText(value);
      }
    }
  }
  // For a state of {"joined":true}, one pushed key "a" and no digests, the text becomes
  // {"joined":true,"pushed":["a"],"synced":{}}.
  if (!wrotePushed) {
    member("pushed");
    appendPushed(out, pushed);
  }
  if (!wroteSynced) {
    member("synced");
    appendSynced(out, synced);
  }
  out += '}';
  return out;
}

}  // namespace voma
