#pragma once
// Invariants shared by the document viewer's harnesses: the readers hand out
// well-formed UTF-8, and paragraphs are trimmed single lines.
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/utf8.h"
#include "domain/fuzz/harnesses.h"

namespace voma::fuzz {

inline void checkUtf8(std::string_view harness, std::string_view text) {
  if (encodeUtf8(decodeUtf8(text)) != text) broken(harness, "malformed UTF-8 in the output");
}

inline void checkParagraphs(std::string_view harness, const std::vector<std::string>& paragraphs) {
  for (const std::string& paragraph : paragraphs) {
    checkUtf8(harness, paragraph);
    if (paragraph.empty()) broken(harness, "an empty paragraph");
    if (paragraph.find_first_of("\r\n\v\f") != std::string::npos) broken(harness, "a line break inside a paragraph");
    if (paragraph.front() == ' ' || paragraph.back() == ' ') broken(harness, "an untrimmed paragraph");
  }
}

}  // namespace voma::fuzz
