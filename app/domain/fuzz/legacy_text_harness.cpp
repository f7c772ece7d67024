// Legacy Word and PowerPoint documents from other members: their text comes out
// as clean paragraphs, never longer than the file could hold.
#include "domain/fuzz/viewer_checks.h"
#include "domain/viewer/legacy_text.h"

namespace voma::fuzz {

namespace {

void checkBounded(std::string_view harness, const std::vector<std::string>& paragraphs, std::size_t inputSize) {
  std::size_t total = 0;
  for (const std::string& paragraph : paragraphs) total += paragraph.size();
  // Every character comes from at least one byte and takes at most three in UTF-8.
  if (total > 3 * inputSize) broken(harness, "more text than the file holds");
}

}  // namespace

void fuzzDoc(std::string_view input) {
  const auto paragraphs = extractDocText(input);
  checkParagraphs("doc", paragraphs);
  checkBounded("doc", paragraphs, input.size());
}

void fuzzPpt(std::string_view input) {
  const auto paragraphs = extractPptText(input);
  checkParagraphs("ppt", paragraphs);
  checkBounded("ppt", paragraphs, input.size());
}

}  // namespace voma::fuzz
