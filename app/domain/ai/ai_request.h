#pragma once
// One request to a language-model service as it goes on the wire, and how its
// answer text and its failures are read: pure, so the shapes are tested without a
// network.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/ai/ai_settings.h"
#include "domain/common/json_fwd.h"

namespace voma {

struct AiOutbound {
  std::string prompt;
  std::optional<std::string> fileName;
  std::optional<std::string> fileMime;
  std::optional<std::string> fileBytes;

  bool hasFile() const { return fileBytes && !fileBytes->empty() && fileName; }
};

// chat completions (qwen, gpt), OpenAI responses (gpt with a PDF or workbook), Gemini.
enum class AiRequestShape { chat, responses, gemini };

struct AiHttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // JSON, UTF-8
  AiRequestShape shape = AiRequestShape::chat;
};

// `key` is already trimmed and not empty. Gemini's key travels in its own header,
// never in the address, where proxies and logs would keep it.
AiHttpRequest aiRequestFor(std::string_view key, const AiOutbound& outbound, const AiVendorPrefs& prefs,
                           AiVendor vendor);
// The model's answer in a decoded reply object, or none.
std::optional<std::string> aiAnswerOf(AiRequestShape shape, const Json& reply);
// "HTTP " + status, then the body's white space collapsed, cut to 180 characters.
std::string aiErrorLine(int status, std::string_view body);
// The text with every occurrence of every key taken out.
std::string aiScrubbed(std::string text, const std::vector<std::string>& keys);

}  // namespace voma
