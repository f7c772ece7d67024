/*
 * Translates between typed messages and the JSON text exchanged with the viewer page. Outgoing
 * messages are encoded and wrapped in a script call, with large byte content split into a begin,
 * chunk and end sequence. Incoming text is decoded into a type and an object payload, from which
 * the small readers below take members, falling back to defaults when one is missing or has the
 * wrong type.
 */
#include "state/viewer/bridge_message.h"

#include <algorithm>

#include "domain/common/base64.h"

namespace voma {
namespace {

using nlohmann::json;

// A string comes back without quotes, anything else as JSON text, and a missing member as the word
// null. Invalid UTF-8 is replaced, since dump would throw on it by default.
std::string memberText(const json& payload, std::string_view name) {
  const auto found = payload.find(name);
  if (found == payload.end()) return "null";
  if (found->is_string()) return found->get<std::string>();
  return found->dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string BridgeMessage::encode() const {
  json wire = json::object();
  wire["type"] = type;
  wire["payload"] = payload.is_object() ? payload : json::object();
  // nlohmann keeps members sorted: "payload" would come first. Write them in order.
  return "{\"type\":" + wire["type"].dump(-1, ' ', false, json::error_handler_t::replace) +
         ",\"payload\":" + wire["payload"].dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

std::optional<BridgeMessage> BridgeMessage::decode(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  // Text that is not JSON gives no message, but valid JSON of another kind, such as [1], becomes
  // an error message with the code bad_message. An object without a text type gives none again.
  if (!value.is_object()) return BridgeMessage{"error", json{{"code", "bad_message"}}};
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string()) return std::nullopt;
  BridgeMessage message{type->get<std::string>()};
  if (const auto payload = value.find("payload"); payload != value.end() && !payload->is_null()) {
    if (!payload->is_object()) return std::nullopt;
    message.payload = *payload;
  }
  return message;
}

std::vector<BridgeMessage> bytePushMessages(std::string_view bytes) {
  // The total counts raw bytes, not Base64 characters. Empty content gives just the begin and end
  // messages; content one byte longer than two chunks gives three chunk messages. Each chunk is
  // encoded separately and can be decoded by itself.
  std::vector<BridgeMessage> messages{{"bytesBegin", json{{"total", bytes.size()}}}};
  for (std::size_t offset = 0; offset < bytes.size(); offset += kBridgeChunkSize) {
    messages.push_back({"bytesChunk", json{{"data", base64Encode(bytes.substr(offset, kBridgeChunkSize))}}});
  }
  messages.push_back({"bytesEnd"});
  return messages;
}

std::string pageReceiveScript(const BridgeMessage& message) {
  // The encoded message is dumped a second time as a JSON string, which escapes its quotes and
  // backslashes so it cannot end the script's literal early.
  const std::string literal = json(message.encode()).dump(-1, ' ', false, json::error_handler_t::replace);
  return "window.__vomaViewerReceive(" + literal + ");";
}

RenderedReport renderedReport(const json& payload) {
  RenderedReport report;
  // A number written as 2.0 is not an integer here, so units keeps its default.
  if (const auto units = payload.find("units"); units != payload.end() && units->is_number_integer()) {
    report.units = units->get<std::int64_t>();
  }
  if (const auto outline = payload.find("outline"); outline != payload.end() && outline->is_array()) {
    for (const json& entry : *outline) {
      if (entry.is_string()) report.outline.push_back(entry.get<std::string>());
    }
  }
  if (const auto truncated = payload.find("truncated"); truncated != payload.end() && truncated->is_boolean()) {
    report.truncated = truncated->get<bool>();
  }
  return report;
}

std::int64_t integerMember(const json& payload, std::string_view name) {
  const auto found = payload.find(name);
  // 3.5 and the text "3" both give 0, so callers cannot tell a missing member from a real zero.
  return found != payload.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// A payload with the code "load" and no detail reads "load: null".
std::string pageErrorDetail(const json& payload) { return memberText(payload, "code") + ": " + memberText(payload, "detail"); }

}  // namespace voma
