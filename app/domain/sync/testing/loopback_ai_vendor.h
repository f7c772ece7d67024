#pragma once
// A stand-in for the three language-model services for tests, over HTTPS on
// 127.0.0.1 with the given certificate. It holds every request to the shape its
// service takes (address, headers, body keys in order, content parts) and notes
// each deviation; then it answers as that service would, with the answer text
// set by the test, or with a set status and body, or by stalling.
// Nothing of it ships: only test programs and benchmarks link it.
#include <memory>
#include <string>
#include <vector>

#include "domain/common/json.h"

namespace voma::test {

enum class AiVendorFault {
  none,
  stallBeforeHead,  // no reply until the server goes
  stallMidBody,     // the head and a first chunk, then nothing until the server goes
};

struct AiVendorRequest {
  std::string service;  // "qwen", "gpt" or "gemini", by the path prefix
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  Json body;
  std::vector<std::string> deviations;  // empty when the request had its service's shape

  std::string header(const std::string& name) const;
};

class LoopbackAiVendor {
 public:
  // Requests are expected under "/compatible-mode/v1" (qwen), "/v1beta" (gemini)
  // and "/v1" (gpt), each carrying `key`.
  LoopbackAiVendor(const std::string& certPath, const std::string& keyPath, std::string key);
  ~LoopbackAiVendor();
  LoopbackAiVendor(const LoopbackAiVendor&) = delete;
  LoopbackAiVendor& operator=(const LoopbackAiVendor&) = delete;

  std::string address() const;  // "https://127.0.0.1:<port>"
  // Answer in the requested service's reply shape, split in `pieces` text parts
  // where the shape has parts.
  void setAnswer(std::string text, int pieces = 1);
  // Answer exactly so instead.
  // encoding: a Content-Encoding the body is already in ("gzip"), or none.
  void setReply(int status, std::string body, std::string encoding = {});
  void setFault(AiVendorFault fault);
  std::vector<AiVendorRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace voma::test
