#pragma once
// A request's body read as JSON at most once: a batch of operations is a
// megabyte of text, which the wire check, the admission of the batch and its
// handler each read.
#include <optional>
#include <string>

#include "domain/common/json.h"

namespace voma::test {

class JsonBody {
 public:
  // `text` outlives this object.
  explicit JsonBody(const std::string& text) : text_(text) {}

  // Parsed at the first call; a discarded value when the text is no JSON.
  const Json& json() const {
    if (!parsed_) parsed_ = Json::parse(text_, nullptr, false);
    return *parsed_;
  }

 private:
  const std::string& text_;
  mutable std::optional<Json> parsed_;
};

}  // namespace voma::test
