/*
 * Runs an HTTPS server on the loopback address that plays three styles of AI service for tests.
 * Each POST is parsed and checked by read, which collects deviations as notes and does not refuse
 * the request; handle then records it and answers in the style of its path, or with the fault or
 * fixed reply a test has set. Settings and records are shared between test and server threads
 * under one mutex. Stalled answers wait until the destructor releases them.
 */
#include "domain/sync/testing/loopback_ai_vendor.h"

#include <httplib.h>

#include <strings.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "domain/common/base64.h"
#include "domain/tests/loopback_server.h"

namespace voma::test {
namespace {

using Notes = std::vector<std::string>;

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  if (object.is_object()) {
    for (const auto& [key, value] : object.items()) keys.push_back(key);
  }
  return keys;
}

// Compares names and their order, so "text" before "type" differs from "type" before "text". A
// value that is no object has no keys and is noted as well.
void expectKeys(const Json& object, const std::vector<std::string>& keys, const std::string& where, Notes& notes) {
  if (keysOf(object) != keys) notes.push_back(where + ": keys out of shape: " + object.dump().substr(0, 200));
}

// Adds a note and lets the caller go on, so one request can gather several. A check that later
// code relies on therefore needs its own return.
void expect(bool holds, const std::string& what, Notes& notes) {
  if (!holds) notes.push_back(what);
}

bool isText(const Json& value) { return value.is_string(); }

// "data:<mime>;base64,<valid base64>", with the MIME type when one is required.
void expectDataAddress(const Json& value, const std::string& mime, const std::string& where, Notes& notes) {
  // A value that is no text is read as empty and so noted as no data address.
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  const auto comma = text.find(";base64,");
  expect(text.starts_with("data:") && comma != std::string::npos, where + ": not a data address", notes);
  if (comma == std::string::npos) return;
  // In "data:image/png;base64,AAAA" the marker stands at 14, so 9 characters from 5 give
  // "image/png". The data starts 8 further on, at 22.
  if (!mime.empty()) expect(text.substr(5, comma - 5) == mime, where + ": MIME type " + text.substr(5, comma - 5), notes);
  expect(base64Decode(text.substr(comma + 8)).has_value(), where + ": bad base64", notes);
}

// Hands back the content parts, or an empty array when the shape is wrong, so callers need to test
// just the size.
Json onlyUserMessage(const Json& list, const char* contentKey, Notes& notes) {
  if (!list.is_array() || list.size() != 1) {
    notes.emplace_back("not one message");
    return Json::array();
  }
  expectKeys(list[0], {"role", contentKey}, "message", notes);
  expect(list[0].value("role", "") == "user", "role is not user", notes);
  const Json content = list[0].value(contentKey, Json());
  expect(content.is_array() && !content.empty() && content.size() <= 2, "content is not one or two parts", notes);
  return content.is_array() ? content : Json::array();
}

void checkChatParts(const Json& parts, bool qwen, Notes& notes) {
  // The lack of parts was already noted by onlyUserMessage.
  if (parts.empty()) return;
  expectKeys(parts[0], {"type", "text"}, "text part", notes);
  expect(parts[0].value("type", "") == "text" && isText(parts[0].value("text", Json())), "first part not text", notes);
  // A text alone is a complete message; the attachment is optional.
  if (parts.size() < 2) return;
  const std::string type = parts[1].value("type", "");
  if (type == "image_url") {
    expectKeys(parts[1], {"type", "image_url"}, "image part", notes);
    // The empty MIME type accepts an image of any type, while a file part must be a PDF.
    expectDataAddress(parts[1]["image_url"].value("url", Json()), "", "image part", notes);
  } else if (qwen && type == "file") {
    expectKeys(parts[1], {"type", "file"}, "file part", notes);
    expectKeys(parts[1]["file"], {"file_data", "filename"}, "file part", notes);
    expectDataAddress(parts[1]["file"].value("file_data", Json()), "application/pdf", "file part", notes);
  } else {
    notes.push_back("second part of type " + type);
  }
}

void checkOpenAiStyle(const AiVendorRequest& r, const std::string& key, bool qwen, Notes& notes) {
  expect(r.header("Authorization") == "Bearer " + key, "Authorization: " + r.header("Authorization"), notes);
  // Only the gpt style has a second form. Any other path of that style is held to the chat form,
  // where the path check notes it.
  const bool responses = !qwen && r.path == "/v1/responses";
  if (responses) {
    expectKeys(r.body, {"model", "temperature", "input"}, "body", notes);
    const Json parts = onlyUserMessage(r.body.value("input", Json()), "content", notes);
    expect(parts.size() == 2, "responses need a file and a text part", notes);
    // The file comes before the text here, the reverse of the chat form.
    if (parts.size() == 2) {
      expectKeys(parts[0], {"type", "filename", "file_data"}, "input_file", notes);
      expect(parts[0].value("type", "") == "input_file", "first part not input_file", notes);
      expectDataAddress(parts[0].value("file_data", Json()), "", "input_file", notes);
      expectKeys(parts[1], {"type", "text"}, "input_text", notes);
      expect(parts[1].value("type", "") == "input_text", "second part not input_text", notes);
    }
  } else {
    expect(r.path == (qwen ? "/compatible-mode/v1/chat/completions" : "/v1/chat/completions"), "path " + r.path, notes);
    if (qwen) {
      expectKeys(r.body, {"model", "temperature", "enable_thinking", "messages"}, "body", notes);
      expect(r.body.value("enable_thinking", Json()) == Json(false), "thinking not off", notes);
    } else {
      expectKeys(r.body, {"model", "temperature", "messages"}, "body", notes);
    }
    checkChatParts(onlyUserMessage(r.body.value("messages", Json()), "content", notes), qwen, notes);
  }
  // The number must be an integer, so 0.0 is noted too. The type test comes first, so the lookup
  // by name is reached only when the member is there.
  expect(r.body.value("temperature", Json()).is_number_integer() && r.body["temperature"] == 0, "temperature", notes);
  expect(isText(r.body.value("model", Json())), "model", notes);
}

void checkGemini(const AiVendorRequest& r, const std::string& key, Notes& notes) {
  expect(r.path.starts_with("/v1beta/models/") && r.path.ends_with(":generateContent"), "path " + r.path, notes);
  // The key belongs in its own header, so a query on the address or an Authorization header is
  // noted even when that header is right.
  expect(r.query.empty(), "a query on the address: " + r.query, notes);
  expect(r.header("x-goog-api-key") == key, "x-goog-api-key: " + r.header("x-goog-api-key"), notes);
  expect(r.header("Authorization").empty(), "an Authorization header", notes);
  expectKeys(r.body, {"contents", "generationConfig"}, "body", notes);
  // Compared as a whole: an additional setting is noted just like a wrong one.
  expect(r.body.value("generationConfig", Json()) == Json{{"temperature", 0}, {"responseMimeType", "application/json"}},
         "generationConfig", notes);
  const Json contents = r.body.value("contents", Json());
  expect(contents.is_array() && contents.size() == 1, "not one content", notes);
  // The checks below index the first element, so they need a non-empty array.
  if (!contents.is_array() || contents.empty()) return;
  expectKeys(contents[0], {"parts"}, "content", notes);
  const Json parts = contents[0].value("parts", Json::array());
  expect(parts.is_array() && !parts.empty() && parts.size() <= 2, "parts", notes);
  if (!parts.is_array() || parts.empty()) return;
  expectKeys(parts[0], {"text"}, "text part", notes);
  if (parts.size() == 2) {
    expectKeys(parts[1], {"inline_data"}, "inline part", notes);
    expectKeys(parts[1]["inline_data"], {"mime_type", "data"}, "inline_data", notes);
    // The data is bare base64 without the "data:" prefix of the other styles, and the MIME type
    // stands beside it.
    expect(base64Decode(parts[1]["inline_data"].value("data", "")).has_value(), "inline data base64", notes);
  }
}

Json answerIn(const AiVendorRequest& r, const std::string& text, int pieces) {
  Json parts = Json::array();
  // The added 1 keeps the step above zero and the number of parts within what was asked: 10 bytes
  // in 3 pieces give a step of 4 and parts of 4, 4 and 2. Short texts may give fewer parts, as 4
  // bytes in 4 pieces give two. Cuts count bytes, so they should not fall inside a multi-byte
  // character.
  const std::size_t step = text.size() / static_cast<std::size_t>(std::max(pieces, 1)) + 1;
  for (std::size_t at = 0; at < text.size(); at += step) parts.push_back(text.substr(at, step));
  // An empty answer still gets one part, so the reply keeps its usual shape.
  if (parts.empty()) parts.push_back("");
  if (r.service == "gemini") {
    Json textParts = Json::array();
    for (const Json& piece : parts) textParts.push_back(Json{{"text", piece}});
    return Json{{"candidates", Json::array({Json{{"content", Json{{"role", "model"}, {"parts", textParts}}}}})}};
  }
  if (r.path.ends_with("/responses")) {
    Json content = Json::array();
    for (const Json& piece : parts) content.push_back(Json{{"type", "output_text"}, {"text", piece}});
    return Json{{"output", Json::array({Json{{"type", "message"}, {"content", content}}})}};
  }
  // The chat form has a single text, so the pieces are not used here.
  return Json{{"choices", Json::array({Json{{"index", 0}, {"message", Json{{"role", "assistant"}, {"content", text}}}}})}};
}

}  // namespace

// Header names match without regard to case, and the first match wins. A missing header reads as
// empty text, which the checks rely on. The sizes are compared first because strncasecmp looks at
// the length of key alone, and "Accept" would otherwise match "Accept-Encoding".
std::string AiVendorRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.c_str(), name.c_str(), key.size()) == 0) return value;
  }
  return {};
}

// The mutex guards the members from released down to seen. The key is set before the server starts
// and not changed afterwards, so it is read without the mutex.
struct LoopbackAiVendor::Impl {
  std::string key;
  std::optional<httplib::SSLServer> http;
  std::optional<LoopbackServer> running;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool released = false;
  std::string answer = R"({"items":[]})";
  int pieces = 1;
  std::optional<std::pair<int, std::string>> reply;
  std::string replyEncoding;
  AiVendorFault fault = AiVendorFault::none;
  std::vector<AiVendorRequest> seen;

  void waitReleased() {
    std::unique_lock lock(mutex);
    // The condition covers wake-ups without cause and a release that came before the wait began.
    wake.wait(lock, [this] { return released; });
  }

  AiVendorRequest read(const httplib::Request& req) const {
    AiVendorRequest r;
    r.path = req.path;
    // The path comes without its query, so the query is taken from the whole request target.
    const auto query = req.target.find('?');
    if (query != std::string::npos) r.query = req.target.substr(query + 1);
    for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
    // Any path without one of the two prefixes counts as "gpt", and its path check then notes an
    // unknown one.
    r.service = r.path.starts_with("/compatible-mode/v1/") ? "qwen" : r.path.starts_with("/v1beta/") ? "gemini" : "gpt";
    r.body = Json::parse(req.body, nullptr, false);
    if (r.body.is_discarded() || !r.body.is_object()) r.deviations.emplace_back("the body is no JSON object");
    expect(r.header("Content-Type") == "application/json", "Content-Type: " + r.header("Content-Type"), r.deviations);
    // The shape checks look members up by name, which needs an object.
    if (!r.body.is_object()) return r;
    if (r.service == "gemini") {
      checkGemini(r, key, r.deviations);
    } else {
      checkOpenAiStyle(r, key, r.service == "qwen", r.deviations);
    }
    return r;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    const AiVendorRequest r = read(req);
    // Either header is accepted for any service. A key in the wrong one gets a normal answer and
    // shows up in the deviations.
    const bool keyed = r.header("x-goog-api-key") == key || r.header("Authorization") == "Bearer " + key;
    std::unique_lock lock(mutex);
    // Recorded before any fault or refusal, so a test also sees requests that got no proper
    // answer.
    seen.push_back(r);
    const AiVendorFault now = fault;
    const auto fixed = reply;
    const std::string encoding = replyEncoding;
    const std::string text = answer;
    const int split = pieces;
    // Released before any wait: waitReleased takes the same mutex, and the destructor needs it to
    // set released. The answer below works on the copies made above.
    lock.unlock();
    if (now == AiVendorFault::stallBeforeHead) {
      waitReleased();
      res.status = 500;
      return;
    }
    if (now == AiVendorFault::stallMidBody) {
      // This provider runs after handle has returned, so it captures this and none of the locals.
      // The first call sends the 11 bytes that open a JSON object; the next one waits for the
      // release and returns false, which breaks the body off.
      res.set_chunked_content_provider("application/json", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("{\"choices\":", 11);
        waitReleased();
        return false;
      });
      return;
    }
    // A fixed reply goes before the key check, so a test gets it whatever key was sent.
    if (fixed) {
      res.status = fixed->first;
      // A body already packed goes as opaque bytes, which the server does not pack again.
      res.set_content(fixed->second, encoding.empty() ? "application/json" : "application/octet-stream");
      if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
    } else if (!keyed) {
      // Services echo the key they refuse; the client must not pass it on.
      res.status = 401;
      const std::string given = r.header("x-goog-api-key") + r.header("Authorization");
      res.set_content(Json{{"error", Json{{"message", "Incorrect API key provided: " + given}}}}.dump(),
                      "application/json");
    } else {
      res.set_content(answerIn(r, text, split).dump(), "application/json");
    }
  }
};

LoopbackAiVendor::LoopbackAiVendor(const std::string& certPath, const std::string& keyPath, std::string key)
    : impl_(std::make_unique<Impl>()) {
  impl_->key = std::move(key);
  impl_->http.emplace(certPath.c_str(), keyPath.c_str());
  // One request per connection, so no idle connection is kept open between requests.
  impl_->http->set_keep_alive_max_count(1);
  // Matches every POST path, so a request to a wrong address is recorded with its deviation and
  // not turned away by the server.
  impl_->http->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
  // Started last, when the key and the handler are in place.
  impl_->running.emplace(*impl_->http);
}

LoopbackAiVendor::~LoopbackAiVendor() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex, so a waiting thread cannot miss it between testing the condition and
    // going to sleep.
    impl_->released = true;
  }
  impl_->wake.notify_all();
  // Stopped here and not left to the members' own destruction: the mutex, wake and seen are
  // declared after running and would go first, while handlers still use them.
  impl_->running.reset();
}

std::string LoopbackAiVendor::address() const { return "https://127.0.0.1:" + std::to_string(impl_->running->port()); }

void LoopbackAiVendor::setAnswer(std::string text, int pieces) {
  std::lock_guard lock(impl_->mutex);
  impl_->answer = std::move(text);
  impl_->pieces = pieces;
  // Drops a fixed reply, so of setAnswer and setReply the later call wins. A fault that was set
  // stays.
  impl_->reply.reset();
  impl_->replyEncoding.clear();
}

// Holds for every following request until setAnswer is called. The encoding is just named in the
// header, so the body must already be packed that way.
void LoopbackAiVendor::setReply(int status, std::string body, std::string encoding) {
  std::lock_guard lock(impl_->mutex);
  impl_->reply.emplace(status, std::move(body));
  impl_->replyEncoding = std::move(encoding);
}

// Takes effect with the next request; one that is already stalled goes on waiting until
// destruction.
void LoopbackAiVendor::setFault(AiVendorFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->fault = fault;
}

std::vector<AiVendorRequest> LoopbackAiVendor::requests() const {
  std::lock_guard lock(impl_->mutex);
  // A copy made under the mutex, so a test can go through it while further requests arrive.
  return impl_->seen;
}

}  // namespace voma::test
