/*
 * Turns one prompt, with an optional file, into the URL, headers and JSON body a vendor expects,
 * and reads the answer text back out of that vendor's reply. aiRequestFor picks the wire shape
 * from the vendor and the file name's ending, has the matching parts function build the content,
 * and records the shape in the request. aiAnswerOf needs that same shape, because the text sits at
 * a different path in each reply. Nothing here touches the network or keeps state between calls.
 * Failures become short lines through aiErrorLine, and aiScrubbed takes keys out of text.
 */
#include "domain/ai/ai_request.h"

#include "domain/ai/ai_files.h"
#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/text_fold.h"
#include "domain/common/utf8.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

// Only the name is folded, so the ending must be passed in lower case. The size check comes first
// because the subtraction would wrap around for a name shorter than the ending.
bool endsWithLower(std::string_view name, std::string_view ending) {
  const std::string lower = lowerText(name);
  return lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
}

// For example, "image/png" and "AAAA" give "data:image/png;base64,AAAA".
std::string dataAddress(std::string_view mime, const std::string& b64) {
  return "data:" + std::string(mime) + ";base64," + b64;
}

Json imagePart(const AiOutbound& out, const std::string& b64) {
  return Json{{"type", "image_url"}, {"image_url", Json{{"url", dataAddress(out.fileMime.value_or(""), b64)}}}};
}

Json textPart(const std::string& prompt) { return Json{{"type", "text"}, {"text", prompt}}; }

// A file that is neither an image nor a PDF adds no part, so only the prompt goes out.
Json qwenParts(const AiOutbound& out) {
  Json parts = Json::array({textPart(out.prompt)});
  // hasFile() guards the dereferences of fileBytes and fileName below.
  if (!out.hasFile()) return parts;
  const std::string b64 = base64Encode(*out.fileBytes);
  if (aiImageFile(*out.fileName)) {
    parts.push_back(imagePart(out, b64));
  } else if (aiPdfFile(*out.fileName)) {
    // The PDF's type is fixed here, while imagePart relies on the fileMime that came with the
    // file.
    parts.push_back(Json{{"type", "file"},
                         {"file", Json{{"file_data", dataAddress("application/pdf", b64)}, {"filename", *out.fileName}}}});
  }
  return parts;
}

// Only images need handling: aiRequestFor has already sent gpt's PDFs and workbooks to the
// responses shape.
Json gptChatParts(const AiOutbound& out) {
  Json parts = Json::array({textPart(out.prompt)});
  if (out.hasFile() && aiImageFile(*out.fileName)) parts.push_back(imagePart(out, base64Encode(*out.fileBytes)));
  return parts;
}

// Requires out.hasFile(), since the name and bytes are dereferenced unchecked; aiRequestFor tests
// it before choosing this shape.
Json gptResponsesParts(const AiOutbound& out) {
  return Json::array({
      Json{{"type", "input_file"},
           {"filename", *out.fileName},
           {"file_data", dataAddress(out.fileMime.value_or(""), base64Encode(*out.fileBytes))}},
      Json{{"type", "input_text"}, {"text", out.prompt}},
  });
}

// The inline data is bare base64 with its MIME type in a field beside it, not a data address as in
// the other shapes.
Json geminiParts(const AiOutbound& out) {
  Json parts = Json::array({Json{{"text", out.prompt}}});
  if (out.hasFile() && (aiImageFile(*out.fileName) || aiPdfFile(*out.fileName))) {
    parts.push_back(
        Json{{"inline_data", Json{{"mime_type", out.fileMime.value_or("")}, {"data", base64Encode(*out.fileBytes)}}}});
  }
  return parts;
}

// Prompt and file travel as one user message, with no system message or earlier turns.
Json userMessage(Json content) { return Json::array({Json{{"role", "user"}, {"content", std::move(content)}}}); }

// Whatever query the endpoint carried is dropped from the address.
std::string withoutQuery(std::string url) {
  if (const auto query = url.find('?'); query != std::string::npos) url.erase(query);
  return url;
}

// Null for a missing key and also for a value that is not an object, so lookups can be chained on
// a reply of unknown form. The pointer leads into the object and lasts only as long as it does.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Every object element's "text" string of the list, joined without separators.
std::string joinedTexts(const Json& list) {
  std::string joined;
  for (const Json& part : list) {
    const Json* text = member(part, "text");
    if (text && text->is_string()) joined += text->get_ref<const std::string&>();
  }
  return joined;
}

// Reads the first choice only. Content that is null or a list gives none, but an empty string is
// returned as an answer, unlike in the two readers below.
std::optional<std::string> chatAnswer(const Json& reply) {
  const Json* choices = member(reply, "choices");
  if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
  const Json* message = member(choices->front(), "message");
  const Json* content = message && message->is_object() ? member(*message, "content") : nullptr;
  if (!content || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

// Joins the texts of all output items; items without a content list add nothing. The top-level
// output_text is tried only when that yields no text.
std::optional<std::string> responsesAnswer(const Json& reply) {
  if (const Json* output = member(reply, "output"); output && output->is_array()) {
    std::string joined;
    for (const Json& item : *output) {
      const Json* content = member(item, "content");
      if (content && content->is_array()) joined += joinedTexts(*content);
    }
    if (!joined.empty()) return joined;
  }
  const Json* text = member(reply, "output_text");
  if (text && text->is_string() && !text->get_ref<const std::string&>().empty()) return text->get<std::string>();
  return std::nullopt;
}

// Only the first candidate counts, and its parts are joined because one answer may be split over
// several.
std::optional<std::string> geminiAnswer(const Json& reply) {
  const Json* candidates = member(reply, "candidates");
  if (!candidates || !candidates->is_array() || candidates->empty()) return std::nullopt;
  const Json* content = member(candidates->front(), "content");
  const Json* parts = content ? member(*content, "parts") : nullptr;
  if (!parts || !parts->is_array()) return std::nullopt;
  std::string joined = joinedTexts(*parts);
  return joined.empty() ? std::nullopt : std::optional(std::move(joined));
}

}  // namespace

AiHttpRequest aiRequestFor(std::string_view key, const AiOutbound& out, const AiVendorPrefs& prefs, AiVendor vendor) {
  const std::string root = prefs.rootFor(vendor);
  const std::pair<std::string, std::string> json{"Content-Type", "application/json"};
  const std::pair<std::string, std::string> bearer{"Authorization", "Bearer " + std::string(key)};
  AiHttpRequest request;
  Json body = Json::object();
  if (vendor == AiVendor::gemini) {
    request.shape = AiRequestShape::gemini;
    std::string base = withoutQuery(root);
    if (!base.empty() && base.back() == '/') base.pop_back();
    // Gemini takes the model from the address, so its body has no model field.
    request.url = base + "/models/" + prefs.model + ":generateContent";
    request.headers = {json, {"x-goog-api-key", std::string(key)}};
    body["contents"] = Json::array({Json{{"parts", geminiParts(out)}}});
    body["generationConfig"] = Json{{"temperature", 0}, {"responseMimeType", "application/json"}};
  } else if (vendor == AiVendor::gpt && out.hasFile() &&
             (endsWithLower(*out.fileName, ".pdf") || endsWithLower(*out.fileName, ".xlsx"))) {
    // The ending decides, whatever its case: gpt with "Bill.PDF" comes here, while gpt with
    // "bill.jpg" takes the chat shape below.
    request.shape = AiRequestShape::responses;
    request.url = root + "/responses";
    request.headers = {bearer, json};
    body["model"] = prefs.model;
    body["temperature"] = 0;
    body["input"] = userMessage(gptResponsesParts(out));
  } else {
    request.shape = AiRequestShape::chat;
    request.url = root + "/chat/completions";
    request.headers = {bearer, json};
    body["model"] = prefs.model;
    body["temperature"] = 0;
    // Set for qwen alone, because gpt shares this branch and the field is not part of its
    // interface.
    if (vendor == AiVendor::qwen) body["enable_thinking"] = false;
    body["messages"] = userMessage(vendor == AiVendor::qwen ? qwenParts(out) : gptChatParts(out));
  }
  // Texts that are not valid UTF-8 (a pasted file's bytes) are replaced, never refused.
  request.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return request;
}

std::optional<std::string> aiAnswerOf(AiRequestShape shape, const Json& reply) {
  switch (shape) {
    case AiRequestShape::chat:
      return chatAnswer(reply);
    case AiRequestShape::responses:
      return responsesAnswer(reply);
    case AiRequestShape::gemini:
      return geminiAnswer(reply);
  }
  // Each enumerator returns above, so only a value outside the enum gets here.
  return std::nullopt;
}

std::string aiErrorLine(int status, std::string_view body) {
  std::string collapsed;
  bool blank = false;
  for (std::size_t i = 0; i < body.size();) {
    if (const std::size_t space = whiteSpaceLengthAt(body, i); space > 0) {
      blank = true;
      i += space;
      continue;
    }
    // A run of white space is written as one blank only when a further character follows, which
    // drops it at both ends: status 500 with "  a\n\n b " gives "HTTP 500 a b".
    if (blank && !collapsed.empty()) collapsed += ' ';
    blank = false;
    collapsed += body[i++];
  }
  // 180 characters, not bytes: a cut never splits a character.
  std::u32string chars = decodeUtf8(collapsed);
  // The limit covers the body's text alone; the "HTTP 500 " prefix comes on top.
  if (chars.size() > 180) chars.resize(180);
  const std::string line = encodeUtf8(chars);
  return line.empty() ? "HTTP " + std::to_string(status) : "HTTP " + std::to_string(status) + " " + line;
}

std::string aiScrubbed(std::string text, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // An empty key would be found at position 0 again and again while erasing nothing, and the
    // loop below would not end.
    if (key.empty()) continue;
    // From the start again each time: a removal may join two halves into a key.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.erase(at, key.size());
  }
  return text;
}

}  // namespace voma
