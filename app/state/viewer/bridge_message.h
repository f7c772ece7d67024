#pragma once
// The messages the viewer page and the program exchange. The wire form is the
// JSON text of {"type": ..., "payload": {...}}; towards the page it travels as
// a JSON string literal inside a script call, so the page's receiving function
// gets the message text itself and parses it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace voma {

struct BridgeMessage {
  std::string type;
  nlohmann::json payload = nlohmann::json::object();

  std::string encode() const;
  // None for text that is not JSON, a missing or non-text "type", or a
  // "payload" that is present but not an object (or null). A JSON value that is
  // not an object reads as an "error" with code "bad_message".
  static std::optional<BridgeMessage> decode(std::string_view text);

  bool operator==(const BridgeMessage&) const = default;
};

// The most document bytes one "bytesChunk" carries (before base64).
inline constexpr std::size_t kBridgeChunkSize = 262144;

// The push of a document's bytes: "bytesBegin" with the total, one "bytesChunk"
// per slice in order, then "bytesEnd".
std::vector<BridgeMessage> bytePushMessages(std::string_view bytes);

// The script that hands the message to the page's receiving function.
std::string pageReceiveScript(const BridgeMessage& message);

// What "rendered" tells about the document on screen.
struct RenderedReport {
  std::optional<std::int64_t> units;
  std::vector<std::string> outline;  // its text entries, in order
  std::optional<bool> truncated;
};
RenderedReport renderedReport(const nlohmann::json& payload);

// An integer member of a payload; 0 when absent or not an integer.
std::int64_t integerMember(const nlohmann::json& payload, std::string_view name);

// "code: detail" of an "error", each member as text ("null" when absent).
std::string pageErrorDetail(const nlohmann::json& payload);

}  // namespace voma
