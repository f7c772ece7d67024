/*
 * Builds the JSON from which an interrupted book transfer is taken up again. Two functions make
 * whole records, for an upload and for leaving a cloud. The others make small objects whose keys
 * are meant to be laid over a stored record, as BookTransfers::patchRecord does.
 */
#include "state/transfer/transfer_record.h"

#include "domain/common/json.h"

namespace voma {
namespace {

Json textList(const std::set<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

}  // namespace

Json uploadRecord(const std::optional<Json>& previous, const std::string& url, const std::string& pin,
                  const std::string& token, const std::set<std::string>& discard) {
  // Only an earlier upload record is built upon, so a mark such as "filesQueued" survives a new
  // attempt. A leave record, or the empty object a finished transfer leaves behind, is not carried
  // over.
  Json record = previous && previous->is_object() && previous->value("kind", "") == "upload" ? *previous : Json::object();
  record["v"] = 1;
  record["kind"] = "upload";
  record["url"] = url;
  record["pin"] = pin;
  record["token"] = token;
  record["discard"] = textList(discard);
  return record;
}

Json leaveRecord(const Book& source, bool abandon, const std::set<std::string>& discard) {
  Json record = Json::object();
  record["v"] = 1;
  record["kind"] = "leave";
  record["source"] = source.toJson();
  record["abandon"] = abandon;
  record["discard"] = textList(discard);
  return record;
}

// Both keys are written together because resuming a committed leave, unless it is abandoned, needs
// a boolean and a string here and otherwise stops with "rekey".
Json leaveChoice(bool lastDevice, const std::string& successor) {
  Json keys = Json::object();
  keys["lastDevice"] = lastDevice;
  keys["successor"] = successor;
  return keys;
}

Json preparedMark() {
  Json keys = Json::object();
  keys["prepared"] = true;
  return keys;
}

Json filesQueuedMark(std::int64_t uploads) {
  Json keys = Json::object();
  keys["filesQueued"] = true;
  keys["fileTotal"] = uploads;
  return keys;
}

Json cloudPatch(const std::string& url, const std::string& pin, const std::optional<std::string>& token) {
  Json keys = Json::object();
  keys["url"] = url;
  keys["pin"] = pin;
  // Without a token the key is left out, so a patch keeps the token already stored.
  if (token) keys["token"] = *token;
  return keys;
}

}  // namespace voma
